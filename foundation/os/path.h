// Paths: the path macros of well-known places, and small helpers that split and join paths.
//
// The separator is "/"; every helper that splits a path accepts "\" too, and expand_path turns
// "\" into "/". See docs/paths.md for what each macro stands for on Linux.
#pragma once

#include <string>
#include <string_view>

namespace os {

// Expands one macro at the very start of `path` ("%app_full_name%", "%app_path%", "%app_name%",
// "%my_documents%", "%windows%", "%startup%", "%programs%", "%start_menu%",
// "%program_files%"); a macro elsewhere stays text. Every "\" becomes "/".
std::u16string expand_path(const std::u16string& path);

// Up to and including the last separator; empty when there is none.
std::u16string directory_of(const std::u16string& path);
// Without its last character when that is a separator.
std::u16string strip_separator(const std::u16string& path);
// After the last separator; the whole path when there is none.
std::u16string file_name_of(const std::u16string& path);
// The text after the last separator, cut before its last "." ("a\b/ding.skin" is "ding"): the
// name skins and languages are stored and compared by.
std::u16string base_name(std::u16string_view path);
// directory_of(strip_separator(path)).
std::u16string parent_of(const std::u16string& path);
// `name` when `directory` is empty, else strip_separator(directory) + "/" + name.
std::u16string join_path(const std::u16string& directory, const std::u16string& name);
bool starts_with(const std::u16string& text, const std::u16string& prefix);
// True when the expanded path, without a trailing separator, is a directory.
bool is_directory(const std::u16string& path);

}  // namespace os
