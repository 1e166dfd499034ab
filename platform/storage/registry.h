// The device registry, kept in files: one registry-export text file per root key in the
// registry folder (see docs/registry.md).
//
// Guarantees: a save replaces the file atomically (temporary file, fsync, rename) under a lock
// shared by every process using the folder, so readers and a crash never see a torn or mixed
// file, and no process loses another's write. A read costs one stat() of the file while it is
// unchanged; a change by another process is noticed at the next read. A file that cannot be
// parsed is moved aside (a message on standard error names it and the line), and whatever could
// be read from it is kept; one that cannot be moved aside is used as read and never written over.
//
// Thread-safe. Names match case-insensitively (fold_name) and keep their first written case.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/registry_format.h"

namespace platform::registry {

// The folder: the one set here, else $METRONOME_REGISTRY_DIR, else
// $XDG_CONFIG_HOME/zazaviz/registry (~/.config/zazaviz/registry). Empty restores the default.
void set_registry_dir(const std::string& dir);
std::string registry_dir();
// The file of one root key: <folder>/<root name>.reg
std::string registry_file(Root r);

// An open key: a consistent snapshot of its root's file when it was opened.
class KeyHandle {
 public:
  KeyHandle() = default;
  bool is_open() const { return key != nullptr; }
  std::optional<Value> query(std::u16string_view name) const;
  // Names of the subkeys, in the store's order (case-insensitive name order).
  std::vector<std::u16string> subkeys() const;
  // Stores a value (creating the key again if another process removed it meanwhile).
  bool set(std::u16string_view name, std::uint32_t type, std::vector<std::uint8_t> data);

 private:
  friend bool open_key(Root, std::u16string_view, bool, KeyHandle&);
  Root root = Root::current_user;
  std::vector<std::u16string> path;
  std::shared_ptr<const Key> tree;  // keeps `key` alive
  const Key* key = nullptr;
};

// Opens the key at `subkey` ("Software\Orvek"; components separated by "\", empty ones
// ignored; empty for the root itself). With `create`, missing keys are created and saved.
// False when the key does not exist (without `create`) or cannot be created.
bool open_key(Root root, std::u16string_view subkey, bool create, KeyHandle& out);

// For tests: called at points of a save, so a test can stop or kill the process there.
enum class SavePhase { temp_half_written, temp_synced, renamed };
void set_save_hook(void (*hook)(SavePhase));

}  // namespace platform::registry

namespace platform {
// The program's --registry option.
using registry::set_registry_dir;
}  // namespace platform
