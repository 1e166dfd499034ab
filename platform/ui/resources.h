// Resources of a module: menu-bar records, image strips and strings, looked up by number.
//
// There are two modules. The program is one: its resources are a table it registers once at
// start (set_program_resources), before anything looks them up; every module instance other
// than the shell's resource library names that table, so the module token the entry hands the
// application, or none at all, finds them. The shell's resource library is built in and holds
// the phone's menu bar 18100: two soft keys, 18201 left and 18200 right, without pop-ups.
//
// Lookups run on any thread once the table is set; the pointers they return stay valid until
// the table is replaced (tests only).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/raster/bitmap.h"
#include "platform/ui/shell.h"

namespace platform {

// One button of a menu-bar record: a soft key (left first) or a command-bar button. A button
// with a pop-up opens it (filled first by its window, see shell::PopupMenu); the record's items
// are what the pop-up holds until the window changes them.
struct MenuBarButtonRecord {
  std::uint64_t command = 0;
  std::u16string text;
  bool popup = false;
  std::vector<shell::MenuItem> items;
};

struct MenuBarRecord {
  shell::MenuBarKind kind = shell::MenuBarKind::kSoftKeys;
  std::vector<MenuBarButtonRecord> buttons;
};

// An image strip's pixels are 0xAARRGGBB with straight alpha (0xFF opaque), unlike the
// window system's opaque 0x00RRGGBB, so icons blend into whatever the bar draws under them.
struct ResourceTable {
  std::map<std::uint32_t, MenuBarRecord> menu_bars;
  std::map<std::uint32_t, Bitmap> bitmaps;
  std::map<std::uint32_t, std::u16string> strings;
};

void set_program_resources(ResourceTable table);

// The shell's own resource library, by its file name ("tapres.dll"); null for any other name.
// Releasing does nothing: the library is built in.
const void* load_resource_library(std::u16string_view name);
void free_resource_library(const void* library);
const void* shell_resource_library();
constexpr std::uint32_t kPhoneMenuBar = 18100;
constexpr std::uint64_t kPhoneSoftKeyLeft = 18201;
constexpr std::uint64_t kPhoneSoftKeyRight = 18200;

// Null or empty when the module has no such resource.
const MenuBarRecord* find_menu_bar_resource(const void* instance, std::uint32_t id);
const Bitmap* find_bitmap_resource(const void* instance, std::uint32_t id);
std::u16string load_string_resource(const void* instance, std::uint32_t id);

}  // namespace platform
