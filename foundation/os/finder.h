// Directory search with wildcard patterns ("*", "?"; ASCII letters match either case).
//
// Subclasses receive what is found through on_file and on_directory; either stops the whole
// search by returning false. The paths handed to them are built from the directory as given
// (still starting with its macro, if any). A directory that cannot be read is skipped. A
// recursive search enters each folder once (links that lead back are reported, not entered), and
// names that a path cannot carry back to their entry (not UTF-8, holding "\") are left out, so
// every path reported opens.
#pragma once

#include <string>
#include <vector>

namespace os {

class Finder {
 public:
  virtual bool on_file(const std::u16string& path);
  virtual bool on_directory(const std::u16string& path);
  virtual ~Finder() = default;

  // Files of `directory` matching `file_pattern` first, then its subdirectories matching
  // `directory_pattern` (without "." and ".."), each searched in the same way before the next
  // one when `recursive`. Returns false when a callback stopped the search.
  bool find(const std::u16string& directory, const std::u16string& file_pattern,
            const std::u16string& directory_pattern, bool recursive);
};

// Collects the paths of the files found.
class FinderCollector : public Finder {
 public:
  bool on_file(const std::u16string& path) override;

  std::vector<std::u16string> results;
};

}  // namespace os
