// The zip reader on arbitrary bytes: the walk must end, every read stay within the entry and
// the file, and nothing crash.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/liba/zip_file.h"
#include "fuzz/temp_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TempInput input(data, size);
  if (!input.ok()) return 0;
  liba::ZipFile zip(input.path());
  input.remove();
  unsigned char buffer[4096];
  for (int entries = 0; entries < 10000; ++entries) {
    const std::u16string name = zip.next_entry();
    if (name.empty()) break;
    const std::int32_t entry_size = zip.size();
    if (entry_size < 0) __builtin_trap();
    // Read a little, jump about, then read to the end.
    std::int32_t n = zip.read(buffer, 7);
    if (n < 0 || n > 7 || zip.tell() != n) __builtin_trap();
    zip.seek(entry_size / 2);
    zip.skip(3);
    zip.skip(-5);
    zip.seek(0);
    std::int64_t total = 0;
    while ((n = zip.read(buffer, sizeof buffer)) > 0) {
      total += n;
      if (total > entry_size || total > static_cast<std::int64_t>(size)) __builtin_trap();
    }
  }
  return 0;
}
