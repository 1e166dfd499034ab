// Keyword tables: property texts that name a value, searched in order for an exact,
// case-sensitive match. A text not in the table leaves the caller's default in place.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace zazaviz {

template <class T>
struct Keyword {
  T value;
  std::u16string_view name;
};

// Sets `value` from the table entry named `text`; false (value unchanged) when there is none.
template <class T, std::size_t N>
bool find_keyword(const Keyword<T> (&table)[N], std::u16string_view text, T& value) {
  for (const Keyword<T>& k : table) {
    if (k.name == text) {
      value = k.value;
      return true;
    }
  }
  return false;
}

enum class HAlignment { LEFT = 0, CENTER = 1, RIGHT = 2 };
enum class VAlignment { TOP = 0, VCENTER = 1, BOTTOM = 2 };

inline constexpr Keyword<HAlignment> kHAlignmentNames[] = {
    {HAlignment::LEFT, u"LEFT"}, {HAlignment::CENTER, u"CENTER"}, {HAlignment::RIGHT, u"RIGHT"}};
inline constexpr Keyword<VAlignment> kVAlignmentNames[] = {
    {VAlignment::TOP, u"TOP"}, {VAlignment::VCENTER, u"VCENTER"}, {VAlignment::BOTTOM, u"BOTTOM"}};

}  // namespace zazaviz
