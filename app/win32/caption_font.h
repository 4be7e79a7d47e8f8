// A label's font made narrower where its caption would reach past the room
// beside it.
#pragma once

#include <windows.h>

#include <memory>
#include <string_view>
#include <type_traits>

namespace velmora::win32 {

struct FontDeleter {
  void operator()(HFONT font) const { DeleteObject(font); }
};
using OwnedFont = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// caption's size in pixels drawn in font.
SIZE CaptionExtent(HFONT font, std::string_view caption);

// font's face and height with characters narrow enough that caption is at
// most room pixels wide (the narrowest the face has when none is); null when
// caption fits in font as it is.
OwnedFont NarrowedToFit(HFONT font, std::string_view caption, int room);

}  // namespace velmora::win32
