// Where a window goes: at its designed place, or the one it had when it last
// closed, moved inside the screen's available area when it would not fit
// there; and, as the window manager's
// frame and the area become known or change, the main window's place and
// size refitted, or the place and size the user gave it kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  bool operator==(const ScreenRect&) const = default;
};

// A place as the settings file keeps it, "left,top,width,height", and back;
// nothing for a text that is not four whole numbers, the size above zero.
std::string PlaceText(const ScreenRect& place);
std::optional<ScreenRect> PlaceOfText(std::string_view text);

// window moved, not resized, the least that brings it inside area; a window
// wider or taller than area goes to area's left or top edge, so that its
// title bar and its top left controls stay on the screen.
ScreenRect PlaceInside(const ScreenRect& window, const ScreenRect& area);

// How far the window manager's frame reaches out of the window on each side.
struct FrameExtents {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// What the fit of a window to its screen goes by. designed is the outer
// place and size, frame included; window is where the window is now, without
// its frame. frame is all zero until the window manager tells it; a side
// below zero, measured before the window manager sized its frame around the
// window, counts as none.
struct WindowFit {
  ScreenRect designed;
  FrameExtents frame;
  ScreenRect window;
  ScreenRect area;
  // The place, or the size (and with it the place), is the one the user gave
  // the window after it was placed.
  bool user_moved = false;
  bool user_resized = false;
};

// Where the window goes, without its frame: at the designed outer size (or
// the user's size) and the designed place (or the user's place), moved the
// least that brings the frame inside the area. Fitting the result again
// gives the result.
ScreenRect FitWindow(const WindowFit& fit);

}  // namespace velmora
