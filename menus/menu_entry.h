// One menu item or sub-menu, as the menu layer hands it from a form's items to the device's menu
// bar, copied by value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/os/log.h"

namespace zazaviz {

class Control;

// An indexed, growable sequence; indexing outside 0 to size - 1 is a broken invariant and ends
// the program.
template <class T>
class VBCollection {
 public:
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void add(const T& item) { items_.push_back(item); }
  void clear() { items_.clear(); }
  T& operator[](std::size_t pos) {
    check(pos);
    return items_[pos];
  }
  const T& operator[](std::size_t pos) const {
    check(pos);
    return items_[pos];
  }
  // The last element; the collection must not be empty.
  T& last() { return (*this)[size() - 1]; }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  void check(std::size_t pos) const {
    if (pos >= items_.size()) os::fatal_error(u"VBCollection::operator[]", u"pos is invalid");
  }
  std::vector<T> items_;
};

struct MenuEntry {
  // Non-empty: the entry is a sub-menu.
  VBCollection<MenuEntry> children;
  // The command delivered with on_command.
  std::u16string name;
  // Receives on_command for this entry; not owned.
  Control* item = nullptr;
  std::u16string text;
  // Shown after the text, separated by a tab; empty for none.
  std::u16string shortcut;
  bool enabled = true;
  bool separator_after = false;
  bool checked = false;
  // Index into the command-bar images; -1: none.
  std::int32_t image = -1;
};

}  // namespace zazaviz
