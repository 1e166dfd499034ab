// The registry store's file format: the text of registry export files, in UTF-8.
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Orvek]
//   "Log"=dword:00000001
//   "Name"="text with \"quotes\" and \\ backslashes"
//   @="the key's default value"
//   "Blob"=hex:01,02,03,\   (a long list goes on over lines that end with "\")
//     04,05
//   "Other"=hex(7):41,00,00,00
//
// One file holds one root key. Names match case-insensitively and keep the case they were first
// written with. Parsing and formatting are pure functions, so the fuzzer can drive them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

enum class Root { classes_root, local_machine, users, current_user };
constexpr Root kRoots[] = {Root::classes_root, Root::local_machine, Root::users,
                           Root::current_user};

// "HKEY_CLASSES_ROOT", "HKEY_LOCAL_MACHINE", "HKEY_USERS" or "HKEY_CURRENT_USER".
const char* root_name(Root r);

// Value types, numbered as the device numbers them.
namespace type {
constexpr std::uint32_t string = 1;  // UTF-16LE text with its terminator
constexpr std::uint32_t binary = 3;
constexpr std::uint32_t dword = 4;  // 4 bytes, little-endian
}  // namespace type

struct Value {
  std::u16string name;  // empty for the key's default value
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  bool operator==(const Value&) const = default;
};

struct Key {
  std::u16string name;
  std::vector<Value> values;  // ordered by folded name
  std::vector<Key> children;  // ordered by folded name

  const Key* find_child(std::u16string_view name) const;
  Key* find_child(std::u16string_view name);
  Key& child(std::u16string_view name);  // found or added
  const Value* find_value(std::u16string_view name) const;
  // Replaces the data of a value with the same folded name (keeping its name), else adds it.
  // Returns false when nothing changed.
  bool set_value(Value v);
  bool operator==(const Key&) const = default;
};

// The case-insensitive form of a name: simple case folding of Latin, Greek and Cyrillic letters.
std::u16string fold_name(std::u16string_view name);

// Names the format can hold: no control characters and no lone surrogates; a key's name is also
// non-empty and has no "\".
bool valid_value_name(std::u16string_view name);
// Keys nest at most this deep below their root, as on the device.
constexpr std::size_t kMaxKeyDepth = 512;
bool valid_key_name(std::u16string_view name);

struct ParseResult {
  Key root;            // everything that could be read (the lines in error are left out)
  int error_line = 0;  // first line in error, 1-based; 0 when the whole file was read
  std::string error;   // what is wrong with that line
};

ParseResult parse_file(std::string_view bytes, Root root);
std::string format_file(const Key& root, Root r);

}  // namespace platform::registry
