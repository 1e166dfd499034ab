#include "dialogs/skin_finder.h"

#include "foundation/os/path.h"
#include "foundation/os/registry.h"
#include "skin/skin_probe.h"

SkinFinder::SkinFinder(const std::u16string& root_path, const std::u16string& filter,
                       zazaviz::Size screen_size, const std::u16string& registry_key)
    : root(os::expand_path(root_path)), name_filter(filter), screen(screen_size) {
  if (os::is_directory(root)) {
    on_directory(root);
  } else {
    on_file(root);
  }
  // "find.nothing" matches no folder: the system folder's own files only.
  find(u"%windows%", u"*.skin", u"find.nothing", false);
  for (const std::u16string& sub : os::subkey_names(registry_key)) {
    std::u16string folder;
    if (os::read_string(registry_key + u"\\" + sub, u"", folder) && !folder.empty()) {
      on_directory(os::expand_path(folder));
    }
  }
}

bool SkinFinder::on_directory(const std::u16string& path) {
  // The search below descends by itself (and enters each folder once), so the folders it
  // reports on the way need nothing more.
  if (searching_) return true;
  searching_ = true;
  find(path, u"*.skin", u"*", true);
  searching_ = false;
  return true;
}

bool SkinFinder::on_file(const std::u16string& path) {
  // The header first (cheap), then the whole file: a damaged skin is never offered.
  if (zazaviz::skin_fits_device(path, name_filter, screen) && zazaviz::skin_well_formed(path)) {
    SkinRecord record;
    record.display_name = zazaviz::base_name(path);
    record.path = path;
    record.name_filter = name_filter;
    found.push_back(std::move(record));
  }
  return true;
}
