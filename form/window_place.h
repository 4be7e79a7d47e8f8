// Where the window starts: at its designed place, moved inside the screen's
// available area when it would not fit there.
#pragma once

namespace velmora {

struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  bool operator==(const ScreenRect&) const = default;
};

// window moved, not resized, the least that brings it inside area; a window
// wider or taller than area goes to area's left or top edge, so that its
// title bar and its top left controls stay on the screen.
ScreenRect PlaceInside(const ScreenRect& window, const ScreenRect& area);

}  // namespace velmora
