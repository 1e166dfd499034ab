// The user's private runtime folder: where the named mutexes and the instance sockets live.
//
// One folder per user, whatever the environment the program was started in (a login session, su,
// cron): "zazaviz" in $XDG_RUNTIME_DIR when that is the user's own private folder, else in
// /run/user/<uid> when that is, else "/tmp/zazaviz-<uid>", or "$HOME/.cache/zazaviz-runtime"
// when another user holds that one. $METRONOME_RUNTIME_DIR, when set,
// replaces that choice (for tests). The folder is created with mode 0700 and must be a real
// directory (not a link) owned by the user; a folder that another user owns or can enter is
// refused, so no other user can reach what lies in it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The folder's path, created if needed; empty when it cannot be made safe (the /tmp fallback
// says so once on standard error). Asked of the environment at every call.
std::string private_runtime_folder();

// The first of `candidates` (absolute paths) that is, or can be made, a private folder of the
// user: created with mode 0700, a real directory owned by the user, its mode tightened to 0700.
// A folder another user owns is never used. Empty when none is.
std::string first_private_folder(const std::vector<std::string>& candidates);

// Where the folder is made, from the environment's candidates: `xdg_runtime_dir` when it is the
// user's own private folder (an absolute path to a directory of the effective user that nobody
// else may enter), else `run_user_dir` when that is, else empty (the /tmp fallback).
std::string choose_runtime_parent(const std::string& xdg_runtime_dir,
                                  const std::string& run_user_dir);

// A file name for a system object's name (a mutex, a window class): ASCII letters, digits, "_",
// "-" and "." stay; every other UTF-16 unit becomes "%XXXX". Long names are shortened to a prefix
// and a hash of the whole, so the name always fits a socket address. Never contains "/" and never
// starts with ".".
std::string object_file_name(std::u16string_view name);

}  // namespace platform
