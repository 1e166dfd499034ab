// The user's private runtime folder: where the named mutexes and the instance sockets live.
//
// It is "zazaviz" under $XDG_RUNTIME_DIR, or "/tmp/zazaviz-<uid>" when that is unset. The folder
// is created with mode 0700 and must be a real directory (not a link) owned by the user; a folder
// that another user owns or can enter is refused, so no other user can reach what lies in it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The folder's path, created if needed; empty when it cannot be made safe. Asked of the
// environment at every call, so tests may move it by setting XDG_RUNTIME_DIR.
std::string private_runtime_folder();

// A file name for a system object's name (a mutex, a window class): ASCII letters, digits, "_",
// "-" and "." stay; every other UTF-16 unit becomes "%XXXX". Long names are shortened to a prefix
// and a hash of the whole, so the name always fits a socket address. Never contains "/" and never
// starts with ".".
std::string object_file_name(std::u16string_view name);

}  // namespace platform
