// Look-ups in the design's tables, and the arithmetic of places and names.
#include "form/window_design.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "text/local_file.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

constexpr int kFirstPageControl = static_cast<int>(ControlId::kLabel2);

// kControls is in the order of ControlId, so that an identifier finds its
// entry by subtraction.
constexpr bool InIdentifierOrder() {
  for (std::size_t index = 0; index < kControls.size(); ++index) {
    if (static_cast<int>(kControls[index].id) != kFirstPageControl + static_cast<int>(index)) {
      return false;
    }
  }
  return true;
}
static_assert(InIdentifierOrder(), "kControls must follow the order of ControlId");

bool TakesTyping(ControlKind kind) {
  return kind == ControlKind::kEdit || kind == ControlKind::kPassword ||
         kind == ControlKind::kList || kind == ControlKind::kSpinBox ||
         kind == ControlKind::kComboBox;
}

}  // namespace

const ControlSpec& SpecOf(ControlId id) {
  const int index = static_cast<int>(id) - kFirstPageControl;
  if (index < 0 || index >= static_cast<int>(kControls.size())) {
    throw std::out_of_range("not a control of a page");
  }
  return kControls[static_cast<std::size_t>(index)];
}

ControlId FirstField(int page) {
  const auto* found = std::find_if(
      kControls.begin(), kControls.end(),
      [&](const ControlSpec& spec) { return spec.page == page && TakesTyping(spec.kind); });
  if (found == kControls.end()) throw std::out_of_range("no field on the page");
  return found->id;
}

int Scaled(int value, int dpi) {
  const long long product = static_cast<long long>(value) * dpi;
  return static_cast<int>(product >= 0 ? (product + 48) / 96 : -((-product + 48) / 96));
}

PixelRect PlaceOnPage(const ControlSpec& spec, int page_width, int page_height, int dpi,
                      int text_width, int text_height) {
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

int CaptionRoom(const ControlSpec& label, int caption_height) {
  const int top = label.place.y;
  const int bottom = top + caption_height;
  int right = kPageDesignWidth;
  for (const ControlSpec& other : kControls) {
    if (other.page != label.page || other.place.x <= label.place.x) continue;
    const int other_bottom =
        other.place.y + (other.place.height == 0 ? caption_height : other.place.height);
    if (other.place.y < bottom && top < other_bottom) right = std::min(right, other.place.x);
  }
  return right - label.place.x;
}

std::string ProgramTitle(std::string_view executable_path) {
  const std::size_t slash = executable_path.find_last_of("/\\");
  std::string_view name =
      slash == std::string_view::npos ? executable_path : executable_path.substr(slash + 1);
  name = name.substr(0, name.find('.'));
  std::string title(name);
  // The first character stays as it is.
  for (std::size_t index = 1; index < title.size(); ++index) {
    title[index] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[index])));
  }
  return title;
}

std::string CcsidOfChoice(std::string_view text) {
  const std::string_view trimmed = Trim(text);
  return std::string(trimmed.substr(0, trimmed.find_first_of(" \t")));
}

std::string ChoiceOfCcsid(std::string_view ccsid) {
  const auto offered = std::find_if(
      kCcsidChoices.begin(), kCcsidChoices.end(),
      [&](std::string_view choice) { return !ccsid.empty() && CcsidOfChoice(choice) == ccsid; });
  return std::string(offered != kCcsidChoices.end() ? *offered : ccsid);
}

std::string WorkFolderOf(const char* chosen, const std::string& executable_folder) {
  if (chosen == nullptr || *chosen == '\0') return executable_folder;
  return WithTrailingSeparator(chosen);
}

}  // namespace velmora
