// Conversion between the UTF-16 text of the program and the UTF-8 of Linux.
//
// Narrow text (file names, the device's "code page" strings, registry files) is UTF-8. A byte that
// does not start a valid UTF-8 sequence is taken as the Latin-1 character of the same value, so
// single-byte text written by older tools still reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::u16string utf8_to_utf16(std::string_view text);

// A lone surrogate, which UTF-8 cannot carry, becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);

// The UTF-16 little-endian bytes of `text`, 2 per unit, without a terminator: how text is stored
// in the log, the registry and the instance protocol.
std::vector<std::uint8_t> utf16le_bytes(std::u16string_view text);

// The decimal digits of `value`, with a leading "-" when negative.
std::u16string decimal(long long value);

}  // namespace platform
