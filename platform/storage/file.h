// Files and directories of the Linux file system, for the device layer's files, search and paths.
//
// Paths are UTF-8. Handles are plain descriptors, kInvalidFile when not open. Every call is
// thread-safe in the sense of the underlying system calls; one handle is used by one thread at a
// time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using FileHandle = int;
constexpr FileHandle kInvalidFile = -1;

enum class OpenMode {
  read,          // must exist
  write_create,  // created, or truncated when it exists
  write_append,  // opened or created, positioned at its end
  read_write,    // opened or created
};

// Other processes may read the file while it is open. A file open for writing (any mode but
// read) cannot be opened for writing again, by this process or another, until it is closed:
// such an open fails and changes nothing (no truncation). The descriptor is not inherited by
// child processes.
FileHandle file_open(const std::string& path, OpenMode mode);
void file_close(FileHandle f);
// Bytes moved, or -1 on failure. Interrupted calls are retried.
std::int64_t file_read(FileHandle f, void* buffer, std::int64_t count);
std::int64_t file_write(FileHandle f, const void* buffer, std::int64_t count);

enum class SeekFrom { start, current, end };
// The new position, or -1 on failure.
std::int64_t file_seek(FileHandle f, std::int64_t offset, SeekFrom from);
std::int64_t file_tell(FileHandle f);
// -1 on failure.
std::int64_t file_size(FileHandle f);
// Writes the file's data out to storage; false on failure.
bool file_flush(FileHandle f);

// True when `path` exists and is a directory (symbolic links are followed).
bool is_directory(const std::string& path);

// What tells one file or folder from another on this system: its device and inode.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};
// The identity of what `path` names (symbolic links are followed); false when it does not exist.
bool file_identity(const std::string& path, FileIdentity& out);

struct DirEntry {
  std::string name;  // the name's bytes as the system holds them, without the directory
  bool is_directory = false;
  FileIdentity identity;    // of what the entry names, links followed; zero when unknown
  bool is_regular = false;  // a regular file (links followed): not a pipe, socket or device
};

// The entries of the directory part of `pattern_path` (everything up to its last "/"; the
// current directory when there is none) whose names match the pattern after it. The wildcards
// are "*" (any run of characters) and "?" (one character); ASCII letters match either case.
// "." and ".." are listed when the pattern matches them. Sorted by name (byte order). Empty when
// the directory cannot be read.
std::vector<DirEntry> find_entries(const std::string& pattern_path);

// The wildcard rule of find_entries on one name.
bool wildcard_match(const std::string& pattern, const std::string& name);

}  // namespace platform
