// A read-only view of a zip archive of stored (uncompressed) entries.
//
// Walks the local entry headers in file order (the central directory is not read) and reads the
// current entry as if it were a file. The first compressed entry, a damaged header, the central
// directory and the end of the archive all end the walk; nothing outside the archive's bytes is
// ever read. Restart a walk by constructing a new ZipFile. Used by one thread at a time.
//
//   liba::ZipFile zip(u"%app_path%/skins/a.zip");
//   for (std::u16string name; !(name = zip.next_entry()).empty();)
//     if (name == u"x.skin") { std::vector<char> data(zip.size()); zip.read(data.data(),
//     zip.size()); }
#pragma once

#include <cstdint>
#include <string>

#include "foundation/liba/stream.h"
#include "foundation/os/file.h"

namespace liba {

class ZipFile : public ResourceReaderWriterBase {
 public:
  // Opens the archive for reading. When it does not open, the error stays in `file` and every
  // walk ends at once.
  explicit ZipFile(const std::u16string& path);

  // Reading the current entry; nothing is read past its end.
  std::int32_t read(void* buffer, std::int32_t count) override;
  std::int32_t skip(std::int32_t count) override;
  std::int32_t size() override;               // the entry's size
  bool seek(std::int32_t position) override;  // within the entry
  std::int32_t tell() override;               // within the entry
  // Nothing is written: always 0.
  std::int32_t write(const void* buffer, std::int32_t count) override;

  // Archive offset of the current entry's first data byte.
  virtual std::uint32_t entry_offset();

  // Moves to the next entry and returns its name, or an empty name when there is none.
  std::u16string next_entry();
  void next_entry(std::u16string& name) { name = next_entry(); }

  os::File file;                  // the archive
  std::uint32_t next_header = 0;  // archive offset of the next local header
  std::int32_t entry_pos = 0;     // read position within the current entry
  std::uint32_t entry_start = 0;  // archive offset of the current entry's data
  std::uint32_t entry_size = 0;   // size of the current entry's data

 private:
  std::int32_t left() const;  // bytes of the entry after entry_pos, never negative
};

}  // namespace liba
