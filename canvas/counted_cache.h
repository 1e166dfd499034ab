// The process-wide cache behind the font and picture handles: one entry per key while any handle
// refers to it, and the map itself only while any handle lives (so nothing is left to destroy
// at exit). Entry holds `const Key* key` (the map's own copy), `long refs` and the cached value.
// User-interface thread only; no lock.
#pragma once

#include <cstddef>
#include <map>
#include <utility>

namespace zazaviz {

template <class Key, class Entry>
class CountedCache {
 public:
  // Every handle, empty or not, is born and dies once.
  void born() {
    if (live_++ == 0) map_ = new Map;
  }
  void died() {
    if (--live_ == 0) {
      delete map_;
      map_ = nullptr;
    }
  }

  // The entry of `key` with one more reference; a new one is filled by fill(Entry&).
  template <class Fill>
  Entry* acquire(Key key, Fill fill) {
    auto it = map_->find(key);
    if (it == map_->end()) {
      it = map_->emplace(std::move(key), Entry{}).first;
      it->second.key = &it->first;
      fill(it->second);
    }
    ++it->second.refs;
    return &it->second;
  }
  static void add_ref(Entry* entry) {
    if (entry) ++entry->refs;
  }
  // Drops the reference `entry` holds (if any) and clears it; the last one erases the entry.
  void release(Entry*& entry) {
    if (!entry) return;
    if (--entry->refs == 0) map_->erase(map_->find(*entry->key));
    entry = nullptr;
  }

  std::size_t size() const { return map_ ? map_->size() : 0; }

 private:
  using Map = std::map<Key, Entry>;
  Map* map_ = nullptr;
  long live_ = 0;
};

}  // namespace zazaviz
