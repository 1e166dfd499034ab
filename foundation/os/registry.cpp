/*
 * Reads and writes registry values addressed by a text key path. The public functions go through
 * open, which splits the path with parse_key_path and hands root and subkey to the platform's
 * store. Numbers and text are stored as little-endian bytes, so the read and write functions must
 * keep the same layout. Reading a value creates a missing key, while listing subkeys does not.
 */
#include "foundation/os/registry.h"

#include <optional>

#include "foundation/os/log.h"
#include "platform/core/text.h"
#include "platform/storage/registry.h"

namespace os {
namespace {

namespace reg = platform::registry;

struct KeyPath {
  reg::Root root;
  std::u16string subkey;
};

// The root name, then one separator and the subkey. "HKEY_CURRENT_CONFIG" is known but maps to
// no root, like any other name.
std::optional<KeyPath> parse_key_path(const std::u16string& path) {
  struct RootName {
    const char16_t* name;
    std::optional<reg::Root> root;
  };
  static const RootName roots[] = {
      {u"HKEY_CLASSES_ROOT", reg::Root::classes_root},
      {u"HKEY_LOCAL_MACHINE", reg::Root::local_machine},
      {u"HKEY_USERS", reg::Root::users},
      {u"HKEY_CURRENT_USER", reg::Root::current_user},
      {u"HKEY_CURRENT_CONFIG", std::nullopt},
  };
  for (const RootName& r : roots) {
    const std::u16string name = r.name;
    if (path.compare(0, name.size(), name) != 0) continue;
    // The name must end the path or be followed by "\", so "HKEY_USERSX" is not taken for
    // HKEY_USERS. A "/" does not count here.
    if (path.size() > name.size() && path[name.size()] != u'\\') continue;
    if (!r.root) return std::nullopt;
    // In "HKEY_CURRENT_USER\Software" the name has 17 characters, so the subkey starts at index
    // 18. A bare root gives an empty subkey.
    return KeyPath{*r.root, path.size() > name.size() ? path.substr(name.size() + 1) : u""};
  }
  return std::nullopt;
}

bool open(const std::u16string& key, bool create, reg::KeyHandle& handle) {
  const auto path = parse_key_path(key);
  // A path without a usable root fails here, before the store is asked.
  return path && reg::open_key(path->root, path->subkey, create, handle);
}

}  // namespace

bool read_dword(const std::u16string& key, const std::u16string& name, std::uint32_t& value) {
  reg::KeyHandle handle;
  if (!open(key, true, handle)) return false;
  const auto v = handle.query(name);
  if (v && v->type == reg::type::dword && v->data.size() == 4) {
    // Lowest byte first: 78 56 34 12 in hex gives 0x12345678. The top byte is cast before its
    // shift because 0x80 or more, shifted by 24, does not fit a signed int.
    value = v->data[0] | (v->data[1] << 8) | (v->data[2] << 16) |
            (static_cast<std::uint32_t>(v->data[3]) << 24);
  }
  return true;
}

bool read_string(const std::u16string& key, const std::u16string& name, std::u16string& text) {
  reg::KeyHandle handle;
  if (!open(key, true, handle)) return false;
  const auto v = handle.query(name);
  if (!v) return false;
  if (v->data.size() <= 1) {
    text.clear();
    return true;
  }
  if (v->type != reg::type::string) return false;
  text.clear();
  // Two bytes make one character, and an odd last byte is ignored. 41 00 00 00 in hex gives "A"
  // and stops at the zero.
  for (std::size_t i = 0; i + 1 < v->data.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(v->data[i] | (v->data[i + 1] << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return true;
}

bool write_dword(const std::u16string& key, const std::u16string& name, std::uint32_t value) {
  reg::KeyHandle handle;
  if (!open(key, true, handle)) return false;
  return handle.set(
      name, reg::type::dword,
      {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
       static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
}

bool write_string(const std::u16string& key, const std::u16string& name,
                  const std::u16string& text) {
  get_log() << u"xxxxx 0\n";
  reg::KeyHandle handle;
  const bool opened = open(key, true, handle);
  get_log() << u"xxxxx 1\n";
  bool ok = false;
  if (opened) {
    std::vector<std::uint8_t> data = platform::utf16le_bytes(text);
    // The terminator is one UTF-16 unit, hence two zero bytes.
    data.push_back(0);
    data.push_back(0);
    ok = handle.set(name, reg::type::string, std::move(data));
  }
  get_log() << (ok ? u"xxxxx 3\n" : u"xxxxx 2\n");
  return ok;
}

std::vector<std::u16string> subkey_names(const std::u16string& key) {
  std::vector<std::u16string> out;
  reg::KeyHandle handle;
  if (!open(key, false, handle)) return out;
  for (auto& name : handle.subkeys()) {
    if (name.size() > 254) break;
    out.push_back(std::move(name));
  }
  return out;
}

}  // namespace os
