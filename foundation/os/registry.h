// The registry: values addressed by a key path that starts with a root name
// ("HKEY_CURRENT_USER\Software\Orvek\Metronome") and a value name. Failures show only in the
// results. Thread-safe; the store behind it is described in docs/registry.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace os {

// Opens the key (creating it when missing). False when that fails; otherwise true, and `value`
// receives the value only when it exists and is a 32-bit number, so put the default in first.
bool read_dword(const std::u16string& key, const std::u16string& name, std::uint32_t& value);
// Opens or creates the key; false when that fails. A value with at most one byte of data gives
// the empty text and true, whatever its type; a string value gives its text up to the
// terminator and true; anything else (a missing value too) gives false.
bool read_string(const std::u16string& key, const std::u16string& name, std::u16string& text);
bool write_dword(const std::u16string& key, const std::u16string& name, std::uint32_t value);
// Stores the text with its terminator. Traces "xxxxx 0" before opening the key, "xxxxx 1"
// after, then "xxxxx 3" on success or "xxxxx 2" on failure, each as a log line.
bool write_string(const std::u16string& key, const std::u16string& name,
                  const std::u16string& text);
// The subkeys' names, in the store's order; a name over 254 characters ends the list. Empty
// when the key does not exist (it is not created).
std::vector<std::u16string> subkey_names(const std::u16string& key);

}  // namespace os
