/*
 * Opens, moves through and searches files by thin calls to the kernel. file_open does the
 * checking: it rejects what cannot serve as a file, takes the writer's lock and only then
 * truncates or positions, so the later calls use its descriptor as it is. Position and lock stay
 * with the open file in the kernel until file_close. The search splits its argument into directory
 * and pattern and shares one matcher with wildcard_match.
 */
#include "platform/storage/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/core/text.h"

namespace platform {

FileHandle file_open(const std::string& path, OpenMode mode) {
  // Never waits in open: a named pipe or a device would block it (for ever, without a writer).
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case OpenMode::read:
      flags |= O_RDONLY;
      break;
    case OpenMode::write_create:
      flags |= O_WRONLY | O_CREAT;  // truncated below, once it is ours to write
      break;
    case OpenMode::write_append:
      flags |= O_WRONLY | O_CREAT;
      break;
    case OpenMode::read_write:
      flags |= O_RDWR | O_CREAT;
      break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return kInvalidFile;
  // A directory opens for reading on Linux but is no file for this device; what is read is a
  // regular file only (a pipe, socket or device named like one is not opened).
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
      (mode == OpenMode::read && !S_ISREG(st.st_mode))) {
    ::close(fd);
    return kInvalidFile;
  }
  // O_NONBLOCK was only for the open itself; without it, later reads and writes wait as usual.
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return kInvalidFile;
  }
  // One writer at a time, readers alongside it. A file system without locks does not stop us.
  if (mode != OpenMode::read) {
    int rc;
    do {
      // flock belongs to the open file, not to the process, so a second open for writing in this
      // same process is refused too.
      rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 && errno == EWOULDBLOCK) {
      ::close(fd);
      return kInvalidFile;
    }
  }
  if (mode == OpenMode::write_create && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return kInvalidFile;
  }
  // Positioned once, without O_APPEND: after a file_seek, writes land at the new position.
  if (mode == OpenMode::write_append && ::lseek(fd, 0, SEEK_END) < 0) {
    ::close(fd);
    return kInvalidFile;
  }
  return fd;
}

void file_close(FileHandle f) {
  if (f != kInvalidFile) ::close(f);
}

std::int64_t file_read(FileHandle f, void* buffer, std::int64_t count) {
  // The cast below would turn a negative count into a huge size. Fewer bytes than asked for may
  // come back.
  if (count < 0) return -1;
  ssize_t n;
  do {
    n = ::read(f, buffer, static_cast<std::size_t>(count));
  } while (n < 0 && errno == EINTR);
  return n;
}

std::int64_t file_write(FileHandle f, const void* buffer, std::int64_t count) {
  if (count < 0) return -1;
  ssize_t n;
  do {
    // May write only part of count; the caller has to go on with the rest.
    n = ::write(f, buffer, static_cast<std::size_t>(count));
  } while (n < 0 && errno == EINTR);
  return n;
}

std::int64_t file_seek(FileHandle f, std::int64_t offset, SeekFrom from) {
  const int whence = from == SeekFrom::start     ? SEEK_SET
                     : from == SeekFrom::current ? SEEK_CUR
                                                 : SEEK_END;
  return ::lseek(f, offset, whence);
}

std::int64_t file_tell(FileHandle f) {
  return ::lseek(f, 0, SEEK_CUR);
}

std::int64_t file_size(FileHandle f) {
  struct stat st;
  if (::fstat(f, &st) != 0) return -1;
  return st.st_size;
}

bool file_flush(FileHandle f) {
  return ::fdatasync(f) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool file_identity(const std::string& path, FileIdentity& out) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  out = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return true;
}

namespace {

char16_t fold_ascii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c;
}

// Iterative "*" matching with one backtrack point: linear in practice, never exponential.
bool match16(const std::u16string& p, const std::u16string& s) {
  std::size_t pi = 0, si = 0, star = std::u16string::npos, mark = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == u'?' || fold_ascii(p[pi]) == fold_ascii(s[si]))) {
      ++pi, ++si;
    } else if (pi < p.size() && p[pi] == u'*') {
      // The star first takes nothing, and each later mismatch lets it take one more unit. With
      // "a*bc" on "abbc", "b" matches at 1, "c" fails at 2, so the pattern resumes after the star
      // at 2 and matches to the end.
      star = pi++;
      mark = si;
    } else if (star != std::u16string::npos) {
      pi = star + 1;
      si = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == u'*') ++pi;
  return pi == p.size();
}

}  // namespace

bool wildcard_match(const std::string& pattern, const std::string& name) {
  return match16(utf8_to_utf16(pattern), utf8_to_utf16(name));
}

std::vector<DirEntry> find_entries(const std::string& pattern_path) {
  std::vector<DirEntry> out;
  const std::string_view whole = pattern_path;
  const auto slash = whole.rfind('/');
  // "skins/a*" searches "skins" for "a*", "/a*" searches "/", and "a*" searches ".". After a final
  // "/" the pattern is empty and matches no entry.
  std::string dir = slash == std::string_view::npos ? std::string(".")
                    : slash == 0                    ? std::string("/")
                                                    : std::string(whole.data(), slash);
  const std::u16string pattern =
      utf8_to_utf16(slash == std::string_view::npos ? whole : whole.substr(slash + 1));
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return out;
  const int dfd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (!match16(pattern, utf8_to_utf16(name))) continue;
    struct stat st;
    // Resolved against the open directory, following links. A dangling link fails here but is
    // still listed, with both flags false and a zero identity.
    const bool known = ::fstatat(dfd, e->d_name, &st, 0) == 0;
    DirEntry entry{std::move(name), known && S_ISDIR(st.st_mode), {}, known && S_ISREG(st.st_mode)};
    if (known) {
      entry.identity = {static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
    }
    out.push_back(std::move(entry));
  }
  ::closedir(d);
  // readdir promises no order. Bytes decide, so "B" comes before "a" although matching ignores
  // case.
  std::sort(out.begin(), out.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

}  // namespace platform
