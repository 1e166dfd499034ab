// `metronome-skin check`: loads a skin the way the program does and reports what the loader
// decided, as text lines.
#pragma once

#include <string>

namespace skintool {

// "valid: yes|no", "fits: yes|no", "scale: N" and, with a form name, "form: NAME" (or
// "form: none") followed by the report of the variant choice. `notes` (when given) receives every
// reason the skin is not valid or does not fit, in plain words, then a warning for each font face
// that is not installed, a "PATH: ..." line each. `usable` (when given) receives whether the skin
// is valid and fits.
std::string check_skin(const std::string& path, bool smartphone, int width, int height,
                       const std::string* form, std::string* notes = nullptr,
                       bool* usable = nullptr);

}  // namespace skintool
