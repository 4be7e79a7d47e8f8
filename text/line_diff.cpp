// The line diff: Myers' middle-snake bisection over numbered lines.
#include "text/line_diff.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

namespace velmora {
namespace {

using Line = std::uint32_t;  // a line's text as a number: equal texts, equal numbers
using Index = std::ptrdiff_t;

// The lines of both texts as numbers, and for each text the places of the
// lines whose text the other one has too: only those can be kept.
struct Shared {
  std::vector<Line> before;
  std::vector<Line> after;
  std::vector<std::size_t> before_places;  // index in before of each line of Shared::before
  std::vector<std::size_t> after_places;
};

Shared ShareLines(std::span<const std::string_view> before,
                  std::span<const std::string_view> after) {
  std::unordered_map<std::string_view, Line> numbers;
  numbers.reserve(before.size() + after.size());
  const auto number_all = [&numbers](std::span<const std::string_view> lines) {
    std::vector<Line> numbered;
    numbered.reserve(lines.size());
    for (std::string_view line : lines) {
      numbered.push_back(
          numbers.try_emplace(line, static_cast<Line>(numbers.size())).first->second);
    }
    return numbered;
  };
  const std::vector<Line> before_numbers = number_all(before);
  const std::vector<Line> after_numbers = number_all(after);
  std::vector<bool> in_before(numbers.size()), in_after(numbers.size());
  for (Line line : before_numbers) in_before[line] = true;
  for (Line line : after_numbers) in_after[line] = true;
  Shared shared;
  for (std::size_t i = 0; i < before_numbers.size(); ++i) {
    if (!in_after[before_numbers[i]]) continue;
    shared.before.push_back(before_numbers[i]);
    shared.before_places.push_back(i);
  }
  for (std::size_t i = 0; i < after_numbers.size(); ++i) {
    if (!in_before[after_numbers[i]]) continue;
    shared.after.push_back(after_numbers[i]);
    shared.after_places.push_back(i);
  }
  return shared;
}

// A stretch of both texts still to compare: a[a_begin, a_end) against
// b[b_begin, b_end).
struct Box {
  std::size_t a_begin, a_end, b_begin, b_end;
};

// Myers' bisection of a[0, n) against b[0, m) (both without a common first
// or last line): where a path of fewest edits crosses the middle, as the
// point (x, y) that cuts both into a head and a tail to compare on their own.
// Searched from both ends at once, in the two rows of furthest reach; past
// kMaxDiffSearch edits the forward search's furthest point inside the
// stretch serves instead. Nothing when the stretch keeps no line.
class Bisection {
 public:
  std::optional<std::pair<Index, Index>> Split(const Line* a, Index n, const Line* b, Index m) {
    const Index max_d = (n + m + 1) / 2;
    const Index offset = max_d;
    const Index length = 2 * max_d + 2;
    if (forward_.size() < static_cast<std::size_t>(length)) {
      forward_.resize(static_cast<std::size_t>(length));
      backward_.resize(static_cast<std::size_t>(length));
    }
    std::fill(forward_.begin(), forward_.begin() + length, -1);
    std::fill(backward_.begin(), backward_.begin() + length, -1);
    forward_[static_cast<std::size_t>(offset + 1)] = 0;
    backward_[static_cast<std::size_t>(offset + 1)] = 0;
    const Index delta = n - m;
    // With an odd delta the forward paths meet the backward ones; with an
    // even one, the backward meet the forward.
    const bool forward_meets = delta % 2 != 0;
    Index k1_start = 0, k1_end = 0, k2_start = 0, k2_end = 0;
    const auto at = [](std::vector<Index>& row, Index k) -> Index& {
      return row[static_cast<std::size_t>(k)];
    };
    for (Index d = 0; d < max_d; ++d) {
      if (d > static_cast<Index>(kMaxDiffSearch)) {
        return Furthest(n, m, offset, d - 1, k1_start, k1_end);
      }
      for (Index k1 = -d + k1_start; k1 <= d - k1_end; k1 += 2) {
        const Index k1_at = offset + k1;
        Index x1 = (k1 == -d || (k1 != d && at(forward_, k1_at - 1) < at(forward_, k1_at + 1)))
                       ? at(forward_, k1_at + 1)
                       : at(forward_, k1_at - 1) + 1;
        Index y1 = x1 - k1;
        while (x1 < n && y1 >= 0 && y1 < m && a[x1] == b[y1]) {
          ++x1;
          ++y1;
        }
        at(forward_, k1_at) = x1;
        if (x1 > n) {
          k1_end += 2;
        } else if (y1 > m) {
          k1_start += 2;
        } else if (forward_meets) {
          const Index k2_at = offset + delta - k1;
          if (k2_at >= 0 && k2_at < length && at(backward_, k2_at) != -1 &&
              x1 >= n - at(backward_, k2_at)) {
            return std::pair{x1, y1};
          }
        }
      }
      for (Index k2 = -d + k2_start; k2 <= d - k2_end; k2 += 2) {
        const Index k2_at = offset + k2;
        Index x2 = (k2 == -d || (k2 != d && at(backward_, k2_at - 1) < at(backward_, k2_at + 1)))
                       ? at(backward_, k2_at + 1)
                       : at(backward_, k2_at - 1) + 1;
        Index y2 = x2 - k2;
        while (x2 < n && y2 >= 0 && y2 < m && a[n - x2 - 1] == b[m - y2 - 1]) {
          ++x2;
          ++y2;
        }
        at(backward_, k2_at) = x2;
        if (x2 > n) {
          k2_end += 2;
        } else if (y2 > m) {
          k2_start += 2;
        } else if (!forward_meets) {
          const Index k1_at = offset + delta - k2;
          if (k1_at >= 0 && k1_at < length && at(forward_, k1_at) != -1) {
            const Index x1 = at(forward_, k1_at);
            const Index y1 = offset + x1 - k1_at;
            if (x1 >= n - x2) return std::pair{x1, y1};
          }
        }
      }
    }
    return std::nullopt;
  }

 private:
  // The point of furthest reach of the forward paths of d edits that lies
  // inside the stretch and cuts it into two non-empty parts.
  std::optional<std::pair<Index, Index>> Furthest(Index n, Index m, Index offset, Index d,
                                                  Index k1_start, Index k1_end) const {
    std::optional<std::pair<Index, Index>> best;
    for (Index k1 = -d + k1_start; k1 <= d - k1_end; k1 += 2) {
      const Index x = forward_[static_cast<std::size_t>(offset + k1)];
      const Index y = x - k1;
      if (x < 0 || x > n || y < 0 || y > m || x + y == 0 || x + y == n + m) continue;
      if (!best || x + y > best->first + best->second) best = std::pair{x, y};
    }
    return best;
  }

  std::vector<Index> forward_;
  std::vector<Index> backward_;
};

}  // namespace

std::vector<std::size_t> KeptLines(std::span<const std::string_view> before,
                                   std::span<const std::string_view> after) {
  std::vector<std::size_t> kept(after.size(), kAddedLine);
  const Shared shared = ShareLines(before, after);
  const std::vector<Line>& a = shared.before;
  const std::vector<Line>& b = shared.after;
  const auto keep = [&](std::size_t in_a, std::size_t in_b) {
    kept[shared.after_places[in_b]] = shared.before_places[in_a];
  };
  Bisection bisection;
  std::vector<Box> boxes{{0, a.size(), 0, b.size()}};
  while (!boxes.empty()) {
    Box box = boxes.back();
    boxes.pop_back();
    while (box.a_begin < box.a_end && box.b_begin < box.b_end && a[box.a_begin] == b[box.b_begin]) {
      keep(box.a_begin++, box.b_begin++);
    }
    while (box.a_begin < box.a_end && box.b_begin < box.b_end &&
           a[box.a_end - 1] == b[box.b_end - 1]) {
      keep(--box.a_end, --box.b_end);
    }
    if (box.a_begin == box.a_end || box.b_begin == box.b_end) continue;
    const auto split =
        bisection.Split(a.data() + box.a_begin, static_cast<Index>(box.a_end - box.a_begin),
                        b.data() + box.b_begin, static_cast<Index>(box.b_end - box.b_begin));
    if (!split) continue;
    const std::size_t a_cut = box.a_begin + static_cast<std::size_t>(split->first);
    const std::size_t b_cut = box.b_begin + static_cast<std::size_t>(split->second);
    boxes.push_back({a_cut, box.a_end, b_cut, box.b_end});
    boxes.push_back({box.a_begin, a_cut, box.b_begin, b_cut});
  }
  return kept;
}

}  // namespace velmora
