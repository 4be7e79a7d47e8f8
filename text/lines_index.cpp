// The sorted index beside a Lines list.
#include "text/lines_index.h"

#include <algorithm>

#include "text/text_rules.h"

namespace velmora {

LinesIndex::LinesIndex(const Lines& lines, Key key) : lines_(lines), key_(key) {
  order_.reserve(static_cast<std::size_t>(lines.Count()));
  for (int i = 0; i < lines.Count(); ++i) {
    // A line without '=' has no name: IndexOfName never finds it.
    if (key == Key::kName && lines.Get(i).find('=') == std::string_view::npos) continue;
    order_.push_back(i);
  }
  const auto before = [this](int a, int b) {
    return CompareTextIgnoringCase(KeyOf(a), KeyOf(b)) < 0;
  };
  // A member report lists its members in name order, most often: then one
  // pass tells that the lines need no sorting.
  if (!std::is_sorted(order_.begin(), order_.end(), before)) {
    std::stable_sort(order_.begin(), order_.end(), before);
  }
}

std::string_view LinesIndex::KeyOf(int line) const {
  const std::string_view text = lines_.Get(line);
  return key_ == Key::kWholeLine ? text : text.substr(0, text.find('='));
}

int LinesIndex::Find(std::string_view key) const {
  const auto first = std::lower_bound(order_.begin(), order_.end(), key,
                                      [this](int line, std::string_view wanted) {
                                        return CompareTextIgnoringCase(KeyOf(line), wanted) < 0;
                                      });
  if (first == order_.end() || !SameTextIgnoringCase(KeyOf(*first), key)) return -1;
  return *first;
}

}  // namespace velmora
