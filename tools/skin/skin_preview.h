// `metronome-skin preview`: a layout preview of one form of a skin on every standard screen of
// both device kinds, drawn from the skin alone (no program running): each control's pictures and
// texts at the place the skin and its anchors give it, with sample texts where the program would
// set them. Also a geometry check of what it drew: controls outside their form or panel, controls
// overlapping without one holding the other, texts wider than their room.
#pragma once

#include <string>
#include <vector>

#include "platform/raster/bitmap.h"

namespace skintool {

// A device and screen the program ships skins for.
struct PreviewScreen {
  bool smartphone = false;
  int width = 0;
  int height = 0;
};
// Pocket computer 240x320, 480x640, 320x240, 640x480, 240x240; keypad phone 176x220, 240x320,
// 320x240 and the 176x220 one turned, 220x176.
const std::vector<PreviewScreen>& standard_screens();

struct PreviewShot {
  PreviewScreen screen;
  std::string variant;  // the form variant chosen, empty when none
  int scale = 1;
  platform::Bitmap image;  // the whole screen, bars included
};

struct PreviewResult {
  std::vector<PreviewShot> shots;  // one per screen, in standard_screens() order
  // Each problem as "DEVICE WxH: FORM/CONTROL: what", sorted.
  std::vector<std::string> problems;
};

// Draws form `form` of the skin at `path` on every standard screen. `language` (may be empty)
// is a language file whose translations replace the skin's texts.
PreviewResult preview_skin(const std::string& path, const std::string& form,
                           const std::string& language);

// The shots side by side, each under a label line.
platform::Bitmap contact_sheet(const PreviewResult& result, const std::string& title);

}  // namespace skintool
