/*
 * Builds the program's resource table in memory and hands it over to the platform in one call. The
 * menu bars are made in two loops, one per identifier pool, with the same contents for each
 * identifier of a pool; the image strips are copied from the generated pixel arrays into bitmaps.
 */
#include "metronome/app/resources.h"

#include <algorithm>

#include "platform/raster/bitmap.h"
#include "platform/ui/resources.h"

namespace metronome_resources {

// The strips' pixels, generated from the icons' SVG sources at build time.
extern const int kStrip16Width;
extern const std::uint32_t kStrip16[];
extern const int kStrip32Width;
extern const std::uint32_t kStrip32[];

namespace {

// `pixels` must hold at least width * size values, row after row without padding, since they are
// copied as one run.
platform::Bitmap strip(const std::uint32_t* pixels, int width, int size) {
  platform::Bitmap b(width, size);
  std::copy_n(pixels, static_cast<std::size_t>(width) * size, b.pixels().begin());
  return b;
}

}  // namespace

void install() {
  using platform::MenuBarButtonRecord;
  using platform::MenuBarRecord;
  platform::ResourceTable t;
  for (std::uint32_t id = 117; id <= 121; ++id) {
    MenuBarRecord r;
    r.kind = platform::shell::MenuBarKind::kCommandBar;
    r.buttons.push_back(MenuBarButtonRecord{40011, u"Empty", false, {}});
    t.menu_bars.emplace(id, std::move(r));
  }
  for (std::uint32_t id = 1117; id <= 1121; ++id) {
    MenuBarRecord r;
    r.kind = platform::shell::MenuBarKind::kSoftKeys;
    r.buttons.push_back(MenuBarButtonRecord{40000, u"", false, {}});
    platform::shell::MenuItem placeholder;
    placeholder.text = u"New";
    placeholder.command = 40002;
    r.buttons.push_back(MenuBarButtonRecord{40001, u"Menu", true, {placeholder}});
    t.menu_bars.emplace(id, std::move(r));
  }
  t.bitmaps.emplace(kStrip16Id, strip(kStrip16, kStrip16Width, 16));
  t.bitmaps.emplace(kStrip32Id, strip(kStrip32, kStrip32Width, 32));
  t.strings.emplace(1001, u"Metronome");
  // The empty u"" makes the joined literal a char16_t one even where the macro expands to a plain
  // string literal.
  t.strings.emplace(1002, u"" METRONOME_VERSION);
  t.strings.emplace(2010, u"Copyright \u00A9 2026 Orvek");
  t.strings.emplace(42101, u"" METRONOME_BUILD_ID);
  platform::set_program_resources(std::move(t));
}

}  // namespace metronome_resources
