// Where the native window and its controls go, as pure arithmetic: places at
// 96 DPI scaled for the window's DPI and controls following their page's
// size.
#pragma once

#include "app/win32/control_table.h"

namespace velmora::win32 {

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const PixelRect&) const = default;
};

// The designed window, outer size, at 96 DPI.
inline constexpr DesignRect kWindowDesign{373, 247, 291, 385};
// The tab page's size in the layout the control places were drawn for.
inline constexpr int kPageDesignWidth = 275;
inline constexpr int kPageDesignHeight = 330;

// value at 96 DPI for dpi, rounded to the nearest pixel.
int Scaled(int value, int dpi);

// The control's place on a page of page_width x page_height pixels at dpi.
// text_width is the caption's width in pixels: a label without a size takes
// it (and text_height), and a stretched label too narrow for its caption
// widens about its centre.
PixelRect PlaceOnPage(const ControlSpec& spec, int page_width, int page_height, int dpi,
                      int text_width, int text_height);

}  // namespace velmora::win32
