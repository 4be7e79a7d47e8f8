// The window's start place.
#include "form/window_place.h"

#include <algorithm>

namespace velmora {
namespace {

int Inside(int start, int length, int area_start, int area_length) {
  return std::max(area_start, std::min(start, area_start + area_length - length));
}

}  // namespace

ScreenRect PlaceInside(const ScreenRect& window, const ScreenRect& area) {
  return {Inside(window.left, window.width, area.left, area.width),
          Inside(window.top, window.height, area.top, area.height), window.width, window.height};
}

}  // namespace velmora
