// Conversion between the UTF-16 text of the program and the UTF-8 of Linux.
//
// Narrow text (file names, the device's "code page" strings, registry files) is UTF-8. A byte that
// does not start a valid UTF-8 sequence is taken as the Latin-1 character of the same value, so
// single-byte text written by older tools still reads.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::u16string utf8_to_utf16(std::string_view text);

// A lone surrogate, which UTF-8 cannot carry, becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);

}  // namespace platform
