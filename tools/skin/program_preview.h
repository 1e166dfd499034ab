// `metronome-skin preview`: the real program's main form, about and practice dialogs with a skin,
// on every standard screen. Each screen is one run of the program (headless, virtual time, no
// sound) with a registry of its own that points the skin finder at the skin's folder and chooses
// the skin.
#pragma once

#include <string>
#include <vector>

#include "platform/raster/bitmap.h"
#include "platform/raster/geometry.h"
#include "tools/skin/skin_preview.h"

namespace skintool {

struct ProgramShot {
  PreviewScreen screen;
  platform::Bitmap main;      // the whole screen, bars included; empty when the run failed
  platform::Bitmap about;     // the same with the about dialog open
  platform::Bitmap practice;  // the same with the practice dialog open
};

struct ProgramPreview {
  std::vector<ProgramShot> shots;  // one per screen, in standard_screens() order
  // One line per screen that failed: "DEVICE WxH: reason".
  std::vector<std::string> problems;
};

struct ProgramPreviewOptions {
  std::string program;     // the metronome executable
  std::string language;    // a language's base name ("German"); empty: English
  int parallel = 4;        // runs at once
  int timeout_ms = 60000;  // real time allowed for each run
};

ProgramPreview preview_in_program(const std::string& skin_path,
                                  const ProgramPreviewOptions& options);

// The screens in two rows (pocket computers, keypad phones), each screen's main form above its
// about and practice dialogs, under a label with the screen, the scale and the form variant of
// `layout` (the layout preview of the same skin, for those labels; may have no shots). A failed
// screen shows its reason instead.
platform::Bitmap program_contact_sheet(const ProgramPreview& preview, const PreviewResult& layout,
                                       const std::string& title);

// The size program_contact_sheet gives for the standard screens.
platform::Size program_sheet_size();

}  // namespace skintool
