// The skin files the program can use on the current screen.
//
// A `SkinFinder` does its whole search in its constructor, in this order: the root (a folder,
// searched with all its subfolders, or a single file), the per-user system folder "%windows%"
// (its own "*.skin" files only), then the folder named by the default value of every subkey of
// the registry key. A file qualifies when its header fits this device kind, the name filter
// (when not empty) and the screen, and the whole file is a well-formed skin. `found` keeps the
// order of discovery. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas/geometry.h"
#include "foundation/os/finder.h"
#include "foundation/os/path.h"

struct SkinRecord {
  std::u16string display_name;  // the file name without folder and extension
  std::u16string path;          // the full path as found
  std::u16string name_filter;
  std::int32_t reserved_a = 0;
  std::int32_t reserved_b = 0;
};

class SkinFinder : public os::Finder {
 public:
  SkinFinder(const std::u16string& root, const std::u16string& name_filter, zazaviz::Size screen,
             const std::u16string& registry_key);

  bool on_file(const std::u16string& path) override;
  bool on_directory(const std::u16string& path) override;
  ~SkinFinder() override = default;

  std::u16string root;
  std::u16string name_filter;
  zazaviz::Size screen;
  std::vector<SkinRecord> found;

 private:
  bool searching_ = false;
};

namespace zazaviz {

// Skins and languages are stored and compared by their base name.
using os::base_name;

}  // namespace zazaviz
