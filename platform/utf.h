// UTF-16 <-> UTF-8 at the Linux boundary. Bytes that are not valid UTF-8 are taken as Latin-1;
// unpaired surrogates become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string to_utf8(std::u16string_view s);
std::u16string from_utf8(std::string_view s);

}  // namespace platform
