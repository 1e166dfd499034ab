/*
 * Looks resources up in one of two tables: the built-in shell table when the instance is the
 * address of kShellLibraryToken, else the program table registered last. Registering appends a
 * table and never frees an old one.
 */
#include "platform/ui/resources.h"

#include <memory>
#include <mutex>

namespace platform {
namespace {

// Just its address counts, as the shell library's handle; the value is not read.
const char kShellLibraryToken = 0;

std::mutex g_mutex;
// Replaced as a whole; lookups hand out pointers into it, so every table lives to the end.
std::vector<std::unique_ptr<ResourceTable>>& program_tables() {
  static auto* v = [] {
    auto* tables = new std::vector<std::unique_ptr<ResourceTable>>;
    // An empty table comes first, so back() is valid and lookups find nothing before the program
    // registers its own.
    tables->push_back(std::make_unique<ResourceTable>());
    return tables;
  }();
  return *v;
}

const ResourceTable& shell_table() {
  static const ResourceTable* t = [] {
    auto* table = new ResourceTable;
    MenuBarRecord phone;
    phone.kind = shell::MenuBarKind::kSoftKeys;
    phone.buttons.push_back(MenuBarButtonRecord{kPhoneSoftKeyLeft, u"", false, {}});
    phone.buttons.push_back(MenuBarButtonRecord{kPhoneSoftKeyRight, u"", false, {}});
    table->menu_bars.emplace(kPhoneMenuBar, std::move(phone));
    return table;
  }();
  return *t;
}

const ResourceTable& table_of(const void* instance) {
  if (instance == &kShellLibraryToken) return shell_table();
  // The lock covers the choice of the table, not its use. The reference stays good after a later
  // push_back, which moves the owning pointers but not the tables.
  std::lock_guard lock(g_mutex);
  return *program_tables().back();
}

}  // namespace

void set_program_resources(ResourceTable table) {
  auto fresh = std::make_unique<ResourceTable>(std::move(table));
  std::lock_guard lock(g_mutex);
  program_tables().push_back(std::move(fresh));
}

const void* load_resource_library(std::u16string_view name) {
  return name == u"tapres.dll" ? &kShellLibraryToken : nullptr;
}
void free_resource_library(const void*) {}
const void* shell_resource_library() {
  return &kShellLibraryToken;
}

const MenuBarRecord* find_menu_bar_resource(const void* instance, std::uint32_t id) {
  const ResourceTable& t = table_of(instance);
  auto it = t.menu_bars.find(id);
  return it == t.menu_bars.end() ? nullptr : &it->second;
}

const Bitmap* find_bitmap_resource(const void* instance, std::uint32_t id) {
  const ResourceTable& t = table_of(instance);
  auto it = t.bitmaps.find(id);
  return it == t.bitmaps.end() ? nullptr : &it->second;
}

std::u16string load_string_resource(const void* instance, std::uint32_t id) {
  const ResourceTable& t = table_of(instance);
  auto it = t.strings.find(id);
  return it == t.strings.end() ? std::u16string() : it->second;
}

}  // namespace platform
