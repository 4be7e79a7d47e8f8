// The window's place: its start place and its fit to the screen.
#include "form/window_place.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace velmora {
namespace {

int Inside(int start, int length, int area_start, int area_length) {
  return std::max(area_start, std::min(start, area_start + area_length - length));
}

}  // namespace

std::string PlaceText(const ScreenRect& place) {
  return std::to_string(place.left) + "," + std::to_string(place.top) + "," +
         std::to_string(place.width) + "," + std::to_string(place.height);
}

std::optional<ScreenRect> PlaceOfText(std::string_view text) {
  std::array<int, 4> numbers{};
  for (std::size_t at = 0; at < numbers.size(); ++at) {
    const std::size_t comma = at + 1 < numbers.size() ? text.find(',') : text.size();
    if (comma == std::string_view::npos) return std::nullopt;
    const std::string_view number = text.substr(0, comma);
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), numbers[at]);
    if (error != std::errc() || end != number.data() + number.size() || number.empty()) {
      return std::nullopt;
    }
    text.remove_prefix(std::min(comma + 1, text.size()));
  }
  if (numbers[2] <= 0 || numbers[3] <= 0) return std::nullopt;
  return ScreenRect{numbers[0], numbers[1], numbers[2], numbers[3]};
}

ScreenRect PlaceInside(const ScreenRect& window, const ScreenRect& area) {
  return {Inside(window.left, window.width, area.left, area.width),
          Inside(window.top, window.height, area.top, area.height), window.width, window.height};
}

ScreenRect FitWindow(const WindowFit& fit) {
  const FrameExtents frame{std::max(fit.frame.left, 0), std::max(fit.frame.top, 0),
                           std::max(fit.frame.right, 0), std::max(fit.frame.bottom, 0)};
  const int across = frame.left + frame.right;
  const int down = frame.top + frame.bottom;
  const bool users_size = fit.user_resized;
  const bool users_place = fit.user_moved || fit.user_resized;
  const int width = users_size ? fit.window.width : fit.designed.width - across;
  const int height = users_size ? fit.window.height : fit.designed.height - down;
  const int left = users_place ? fit.window.left - frame.left : fit.designed.left;
  const int top = users_place ? fit.window.top - frame.top : fit.designed.top;
  const ScreenRect outer = PlaceInside({left, top, width + across, height + down}, fit.area);
  return {outer.left + frame.left, outer.top + frame.top, width, height};
}

}  // namespace velmora
