// A platform file, read and written through the reader and writer interfaces.
//
// Used by one thread at a time. Other processes may read the file while it is open.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/liba/inplace_impl.h"
#include "foundation/liba/nocopy.h"
#include "foundation/liba/stream.h"

namespace os {

struct FileImpl;

class File : public liba::ResourceReaderWriterBase, liba::Nocopy {
 public:
  // The path may start with a path macro ("%app_path%/ding.wav"). Modes:
  //   0  read; the file must exist
  //   1  write; created, or truncated when it exists
  //   2  write; opened or created, then positioned at its end
  //   other  read and write; opened or created
  // A file that does not end up open records "can't open file"; construction never throws.
  File(const std::u16string& path, int mode);
  ~File() override;

  // Each operation does nothing and returns 0 or false once an error is recorded.
  std::int32_t read(void* buffer, std::int32_t count) override;
  std::int32_t write(const void* buffer, std::int32_t count) override;
  std::int32_t skip(std::int32_t count) override;
  std::int32_t size() override;
  bool seek(std::int32_t position) override;
  std::int32_t tell() override;

  // Asks the platform to write the file's buffers out to storage.
  void flush();

 private:
  bool usable() const { return healthy(); }

  liba::InplaceImpl<FileImpl, 16> impl;  // the platform handle
};

}  // namespace os
