// The registry-file parser on arbitrary bytes: it must not crash, and whatever it reads must
// survive a save: formatting the result and parsing it again gives the same keys and values,
// without an error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/storage/registry_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace reg = platform::registry;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const reg::ParseResult first = reg::parse_file(bytes, reg::Root::current_user);
  const std::string saved = reg::format_file(first.root, reg::Root::current_user);
  const reg::ParseResult again = reg::parse_file(saved, reg::Root::current_user);
  if (again.error_line != 0) __builtin_trap();
  if (!(again.root == first.root)) __builtin_trap();
  return 0;
}
