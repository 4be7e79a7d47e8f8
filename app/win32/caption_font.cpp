// Measuring captions, and narrowing a font to a width.
#include "app/win32/caption_font.h"

#include <string>

namespace velmora::win32 {
namespace {

// The screen's device context with a font selected, for measuring.
class Measure {
 public:
  explicit Measure(HFONT font)
      : context_(GetDC(nullptr)), previous_(SelectObject(context_, font)) {}
  ~Measure() {
    SelectObject(context_, previous_);
    ReleaseDC(nullptr, context_);
  }
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;

  SIZE Extent(std::string_view caption) const {
    const std::string text(caption);
    SIZE size{};
    GetTextExtentPoint32A(context_, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
  }
  int AverageWidth() const {
    TEXTMETRICA metrics{};
    GetTextMetricsA(context_, &metrics);
    return static_cast<int>(metrics.tmAveCharWidth);
  }

 private:
  HDC context_;
  HGDIOBJ previous_;
};

}  // namespace

SIZE CaptionExtent(HFONT font, std::string_view caption) {
  return Measure(font).Extent(caption);
}

OwnedFont NarrowedToFit(HFONT font, std::string_view caption, int room) {
  int average = 0;
  {
    const Measure measure(font);
    if (measure.Extent(caption).cx <= room) return nullptr;
    average = measure.AverageWidth();
  }
  LOGFONTA shape{};
  GetObjectA(font, sizeof shape, &shape);
  OwnedFont narrowed;
  // The face keeps its height and draws each character at about the average
  // width asked for.
  for (int width = average - 1; width > 0; --width) {
    shape.lfWidth = width;
    narrowed.reset(CreateFontIndirectA(&shape));
    if (narrowed == nullptr || CaptionExtent(narrowed.get(), caption).cx <= room) break;
  }
  return narrowed;
}

}  // namespace velmora::win32
