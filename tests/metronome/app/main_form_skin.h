// Test skins for the main form: the controls it creates by name, with nothing drawn, and the
// selectors' template, for tests that need the form but not the shipped skins.
#pragma once

#include <string>

namespace main_form_skin {

// The controls the form creates by name, out of the way (bottom left, nothing drawn).
inline std::string others() {
  std::string s;
  for (const char* c :
       {"frmSkin ControlFrame", "panelTempoName CyclicCombo", "panelTempo CyclicCombo",
        "panelMeasure CyclicCombo", "panelVolume PanelPosition", "chkPlayStop ControlCheckBox",
        "Play MenuMainButton", "Stop MenuMainButton", "Menu MenuMainSubMenu",
        "MenuMain ControlMenuMain"})
    s += std::string("  control ") + c +
         "\n    point Position 0 180\n    point Size 1 1\n    string FormTemplate \"tplAll\"\n";
  return s;
}

// The selectors' template: every child any of them asks for.
inline constexpr char kTemplate[] = R"(form tplAll
  point Size 1 1
  control btnLeft ControlButt
  control btnRight ControlButt
  control frmText ControlFrame
  control pbPosition ControlProgress
  control frmFocus ControlFrame
)";

// A variant of the main form of `width` x `height` with only those controls and the tap pad.
inline std::string variant(const std::string& name, int width, int height) {
  return "form " + name + "\n  point Size " + std::to_string(width) + " " + std::to_string(height) +
         "\n  integer StartPosition 4\n" + others() +
         "  control EasyTap FormMainMetronome::EasyTapControl\n    point Position 0 180\n"
         "    point Size 1 1\n";
}

}  // namespace main_form_skin
