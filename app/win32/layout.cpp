// Places and sizes of the native window and its controls.
#include "app/win32/layout.h"

#include <algorithm>

namespace velmora::win32 {

// The product is taken in long long so that large values times the DPI cannot overflow int, and it
// is rounded half away from zero. For example, 75 at 144 DPI gives 10800, and (10800 + 48) / 96 =
// 113 for the exact 112.5; -75 gives -113.
int Scaled(int value, int dpi) {
  const long long product = static_cast<long long>(value) * dpi;
  return static_cast<int>(product >= 0 ? (product + 48) / 96 : -((-product + 48) / 96));
}

PixelRect PlaceOnPage(const ControlSpec& spec, int page_width, int page_height, int dpi,
                      int text_width, int text_height) {
  // How much larger the page is than the designed page at this DPI, or negative when it is
  // smaller. Only the bottom and growing anchors use it.
  const int grow_x = page_width - Scaled(kPageDesignWidth, dpi);
  const int grow_y = page_height - Scaled(kPageDesignHeight, dpi);
  PixelRect place{Scaled(spec.place.x, dpi), Scaled(spec.place.y, dpi),
                  Scaled(spec.place.width, dpi), Scaled(spec.place.height, dpi)};
  if (spec.place.width == 0) place.width = text_width;
  if (spec.place.height == 0) place.height = text_height;
  switch (spec.anchor) {
    case Anchor::kTopLeft:
      break;
    case Anchor::kBottomLeft:
      place.y += grow_y;
      break;
    case Anchor::kBottomStretched:
      place.y += grow_y;
      place.width = std::max(0, place.width + grow_x);
      // For example, a stretched width of 60 with a caption of 80 moves x left by 10 and widens it
      // to 80.
      if (place.width < text_width) {
        place.x -= (text_width - place.width) / 2;
        place.width = text_width;
      }
      break;
    case Anchor::kGrows:
      place.width = std::max(0, place.width + grow_x);
      place.height = std::max(0, place.height + grow_y);
      break;
  }
  return place;
}

}  // namespace velmora::win32
