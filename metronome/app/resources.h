// The program's resources: the menu-bar records of the menu bars' identifier pools, the
// command-bar image strips and the program's strings, in the platform's resource table
// (platform/ui/resources.h). install() registers them; main() calls it before anything runs.
//
//   117..121    command-bar bars: one placeholder button, command 40011, "Empty"
//   1117..1121  soft-key bars: soft keys 40000 and 40001; 40001 opens the pop-up "Menu"
//               holding the placeholder "New", command 40002
//   115, 125    image strips of 16 x 16 and 32 x 32 images, in the order of Image
//   1001, 1002, 2010, 42101   product name, version, copyright line, build id
#pragma once

#include <cstdint>

namespace metronome_resources {

// Images of both strips, left to right (assets/icons, listed in metronome/CMakeLists.txt).
enum Image : std::int32_t {
  kImagePlay,
  kImageStop,
  kImageMenu,
  kImageAbout,
  kImageExit,
  kImageTap,
  kImageVolume,
  kImageSettings,
  kImageCount
};

constexpr std::uint32_t kStrip16Id = 115;
constexpr std::uint32_t kStrip32Id = 125;

void install();

}  // namespace metronome_resources
