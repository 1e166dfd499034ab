/*
 * Runs the metronome program once for each standard screen with a given skin, collects the
 * screenshots and lays them out on one sheet. preview_in_program gives each run its own temporary
 * folder with a registry, a key script and room for the output, then judges the run by how it
 * ended, which skin name it saved and whether its pictures differ. Screens, runs, folders, results
 * and shots are matched by index, so their order must stay the same. program_contact_sheet then
 * draws the shots, with a dark panel for each failed one.
 */
#include "tools/skin/program_preview.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "canvas/canvas.h"
#include "canvas/font.h"
#include "platform/core/child.h"
#include "platform/raster/dc.h"
#include "skin/skin_file.h"
#include "tools/skin/skin_source.h"

namespace skintool {

namespace {

namespace fs = std::filesystem;
using namespace zazaviz;

// Pixels: kGap lies between columns and rows, kLabel holds the two text lines above a column,
// kTitle is the strip at the top and kInner separates the stacked pictures. The sheet's size and
// the drawing positions are both worked out from these.
constexpr int kGap = 16, kLabel = 30, kTitle = 28, kInner = 8;

// The main form, the about dialog and the practice dialog from the "Menu" soft key (SOFT2 on
// both device kinds). Counted from the menu's end (Up from its first item wraps to "Exit"), so
// entries added above them change nothing: "About" is the last but one, "Practice" right above.
// The about dialog's OK (SOFT1) closes it again.
std::string script_for(const std::filesystem::path& dir) {
  // The closing "quit" lets the run end with status 0 before the timeout, and the saved registry
  // is read only after such an end. The picture names must match those that preview_in_program
  // reads back.
  return "wait 1s\n"
         "screenshot " +
         (dir / "main.png").string() +
         "\n"
         "key press SOFT2\n"
         "wait 300ms\n"
         "key press UP\n"
         "key press UP\n"
         "key press RETURN\n"
         "wait 1s\n"
         "screenshot " +
         (dir / "about.png").string() +
         "\n"
         "key press SOFT1\n"
         "wait 300ms\n"
         "key press SOFT2\n"
         "wait 300ms\n"
         "key press UP\n"
         "key press UP\n"
         "key press UP\n"
         "key press RETURN\n"
         "wait 1s\n"
         "screenshot " +
         (dir / "practice.png").string() +
         "\n"
         "quit\n";
}

std::string label(const PreviewScreen& s) {
  return std::string(s.smartphone ? "phone " : "pocket ") + std::to_string(s.width) + "x" +
         std::to_string(s.height);
}

// Folds ASCII letters only; other bytes, those of UTF-8 names among them, pass unchanged.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A registry string as the store writes it: only "\" and the quote are escaped.
std::string reg_string(const std::string& s) {
  // The outer quotes are added here, so C:\skins becomes "C:\\skins". Control characters are not
  // escaped, which is why the skin's folder and name must pass printable first.
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + '"';
}

// A line break in a folder name would cut the registry line in two. The cast matters where char is
// signed: without it, bytes from 0x80 up would be negative and UTF-8 names would be refused.
bool printable(const std::string& s) {
  return std::none_of(s.begin(), s.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Binary mode keeps each "\n" a single byte on every platform. A file that cannot be opened leaves
// the stream failed, so the result is false.
bool write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

// A file that cannot be opened reads as empty text, and saved_skin and last_line then return an
// empty string.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The value "Skin" the program saved at its end: the skin it really showed.
std::string saved_skin(const fs::path& user_file) {
  std::istringstream in(read_text(user_file));
  std::string line;
  const std::string key = "\"skin\"=\"";
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (lower(line).rfind(key, 0) == 0 && line.size() > key.size() && line.back() == '"')
      return line.substr(key.size(), line.size() - key.size() - 1);
  }
  return {};
}

// The last non-empty line the program wrote, for the reason of a failure.
std::string last_line(const fs::path& output) {
  std::istringstream in(read_text(output));
  std::string line, last;
  while (std::getline(in, line))
    if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
  if (!last.empty() && last.back() == '\r') last.pop_back();
  return last;
}

// A skin of the same name among the program's own is found first and shown instead.
std::string shadowing_skin(const fs::path& program_dir, const fs::path& skin,
                           const std::string& name) {
  std::error_code ec;
  const fs::path root = program_dir / "skins";
  if (!fs::is_directory(root, ec)) return {};
  // With the error code forms nothing throws here: a folder that cannot be read ends the walk as
  // if no such skin were found.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const fs::path& p = it->path();
    if (!has_skin_extension(from_utf8(p.filename().string()))) continue;
    if (lower(p.stem().string()) != lower(name)) continue;
    // The previewed file itself, perhaps reached by another path or a link, is not a rival, so a
    // skin from the program's own folder can be previewed.
    if (!fs::equivalent(p, skin, ec)) return p.string();
  }
  return {};
}

}  // namespace

// Returns one shot for each standard screen whatever happens. A cause that stops all runs, such as
// a missing skin or program, goes through fail_all and is listed once per screen, so the caller
// finds `problems` filled and the shots empty.
ProgramPreview preview_in_program(const std::string& skin_path,
                                  const ProgramPreviewOptions& options) {
  ProgramPreview result;
  const std::vector<PreviewScreen>& screens = standard_screens();
  for (const PreviewScreen& s : screens) result.shots.push_back({s, {}, {}, {}});
  auto fail_all = [&](const std::string& why) {
    for (const PreviewScreen& s : screens) result.problems.push_back(label(s) + ": " + why);
    return result;
  };

  std::error_code ec;
  // The folder is written into a registry file for another process, so it must not depend on how
  // the path was typed or on this tool's working directory.
  const fs::path skin = fs::absolute(skin_path, ec);
  if (ec || !fs::is_regular_file(skin, ec)) return fail_all("cannot read the skin " + skin_path);
  const std::string name = skin.stem().string(), folder = skin.parent_path().string();
  if (!printable(folder) || !printable(name))
    return fail_all("the skin's path holds control characters");
  if (!fs::is_regular_file(options.program, ec))
    return fail_all("no program at " + options.program);
  const fs::path program = fs::absolute(options.program, ec);
  if (const std::string other = shadowing_skin(program.parent_path(), skin, name); !other.empty())
    return fail_all("the program ships a skin of the same name (" + other +
                    ") and would show that one; rename the skin to preview it");

  // From here on each return has to remove this folder first. The removals take an error code, so
  // a failed cleanup does not throw and the result is still returned.
  const std::string temp = platform::make_temp_folder("metronome-preview-");
  if (temp.empty()) return fail_all("cannot create a temporary folder");
  const std::string language = options.language.empty() ? "English" : options.language;

  std::vector<platform::ChildRun> runs;
  std::vector<fs::path> dirs;
  bool prepared = true;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const PreviewScreen& s = screens[i];
    const fs::path dir = fs::path(temp) / std::to_string(i);
    const fs::path reg = dir / "registry", data = dir / "data", runtime = dir / "runtime";
    for (const fs::path& d : {reg, data, runtime})
      prepared = fs::create_directories(d, ec) && prepared;
    // The skin finder reads the folders named under this key; the user's choice picks the skin.
    prepared = write_text(reg / "HKEY_LOCAL_MACHINE.reg",
                          "Windows Registry Editor Version 5.00\n\n"
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvek\\Metronome\\skins\\Preview]\n"
                          "@=" +
                              reg_string(folder) + "\n") &&
               prepared;
    // saved_skin reads this same file after the run, so the name used here must match the one
    // there.
    prepared = write_text(reg / "HKEY_CURRENT_USER.reg",
                          "Windows Registry Editor Version 5.00\n\n"
                          "[HKEY_CURRENT_USER\\Software\\Orvek\\Metronome]\n"
                          "\"Language\"=" +
                              reg_string(language) +
                              "\n"
                              "\"Skin\"=" +
                              reg_string(name) + "\n") &&
               prepared;
    prepared = write_text(dir / "script.txt", script_for(dir)) && prepared;
    platform::ChildRun run;
    run.argv = {program.string(),
                std::string("--device=") + (s.smartphone ? "smartphone" : "pocket"),
                "--screen=" + std::to_string(s.width) + "x" + std::to_string(s.height),
                "--registry=" + reg.string(),
                "--audio=null",
                "--script=" + (dir / "script.txt").string()};
    // Its own single-instance folder (the runs go in parallel) and an empty per-user skin folder.
    run.env = {{"METRONOME_RUNTIME_DIR", runtime.string()}, {"XDG_DATA_HOME", data.string()}};
    run.output_path = (dir / "output.txt").string();
    runs.push_back(std::move(run));
    dirs.push_back(dir);
  }
  if (!prepared) {
    fs::remove_all(temp, ec);
    return fail_all("cannot write the temporary registry in " + temp);
  }
  // Returns when the runs are over. done[i] is taken to belong to screens[i], so the order in
  // which the runs finish must not show in the results.
  const std::vector<platform::ChildResult> done =
      platform::run_children(runs, options.parallel, options.timeout_ms);
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const std::string where = label(screens[i]);
    const platform::ChildResult& r = done[i];
    const fs::path& dir = dirs[i];
    const std::string said = last_line(dir / "output.txt");
    std::string why;
    // The tests go from the outermost cause inwards, since a run that never started or was cut off
    // has no useful exit status. Only a run that ended with status 0 has its pictures loaded.
    if (!r.started) {
      why = "cannot start " + program.string() + ": " + r.error;
    } else if (r.timed_out) {
      why = "the program did not end within " + std::to_string(options.timeout_ms / 1000) + " s";
    } else if (r.signal != 0) {
      why = "the program was ended by signal " + std::to_string(r.signal);
    } else if (r.status != 0) {
      why = "the program ended with status " + std::to_string(r.status);
    }
    ProgramShot& shot = result.shots[i];
    if (why.empty()) {
      shot.main = platform::read_png((dir / "main.png").string());
      shot.about = platform::read_png((dir / "about.png").string());
      shot.practice = platform::read_png((dir / "practice.png").string());
      const std::string shown = saved_skin(dir / "registry" / "HKEY_CURRENT_USER.reg");
      // Status 0 does not prove that the right things were shown. Missing pictures are ruled out
      // first, since the comparisons below need all three. If the keys did not open a dialog, its
      // screenshot repeats an earlier one; practice is compared with both others because either
      // may still have been on view.
      if (shot.main.empty() || shot.about.empty() || shot.practice.empty()) {
        why = "the program wrote no screenshot";
      } else if (lower(shown) != lower(name)) {
        why = "the program showed the skin \"" + shown + "\" instead (does " + name +
              " fit this device and screen?)";
      } else if (shot.main.pixels() == shot.about.pixels()) {
        why = "the about dialog did not open";
      } else if (shot.practice.pixels() == shot.main.pixels() ||
                 shot.practice.pixels() == shot.about.pixels()) {
        why = "the practice dialog did not open";
      }
    }
    if (!why.empty()) {
      // The last output line often tells the real reason. It is left out when the program did not
      // start, as r.error then gives the cause.
      if (!said.empty() && r.started) why += ": " + said;
      result.problems.push_back(where + ": " + why);
      // Pictures that did load are dropped too, so a doubtful run is neither saved as PNG files
      // nor pasted on the sheet.
      shot.main = {};
      shot.about = {};
      shot.practice = {};
    }
  }
  fs::remove_all(temp, ec);
  return result;
}

// Pocket screens fill the upper row and phones the lower, each column holding three pictures one
// above the other. A 240x320 screen adds 240 + 16 = 256 to its row's width and needs 3 * 320 + 2 *
// 8 = 976 of height. The wider row sets the sheet's width.
platform::Size program_sheet_size() {
  int widths[2] = {kGap, kGap}, heights[2] = {0, 0};
  for (const PreviewScreen& s : standard_screens()) {
    const int row = s.smartphone ? 1 : 0;
    widths[row] += s.width + kGap;
    heights[row] = std::max(heights[row], 3 * s.height + 2 * kInner);
  }
  return {std::max(widths[0], widths[1]),
          kTitle + 2 * (kLabel + kGap) + heights[0] + heights[1] + kGap};
}

platform::Bitmap program_contact_sheet(const ProgramPreview& preview, const PreviewResult& layout,
                                       const std::string& title) {
  // `paste` copies rows straight into the bitmap without clipping, so the positions below must
  // stay within this size. Change one computation and the other has to follow.
  const platform::Size size = program_sheet_size();
  platform::Bitmap sheet(size.width, size.height, 0x9A9A9A);
  platform::DrawContext dc(sheet);
  Canvas canvas(dc, {0, 0}, {size.width, size.height});
  const Font big(FontDesc{11, 1, true, false, false, u"DejaVu Sans"});
  const Font small(FontDesc{8, 1, false, false, false, u"DejaVu Sans"});
  const Color ink{0x10, 0x10, 0x10}, light{0xF0, 0xF0, 0xF0};
  big.draw(canvas, ink, from_utf8(title), {kGap, 0}, {size.width - 2 * kGap, kTitle},
           HAlignment::LEFT, VAlignment::VCENTER);
  int pocket_height = 0;
  for (const PreviewScreen& s : standard_screens())
    if (!s.smartphone) pocket_height = std::max(pocket_height, 3 * s.height + 2 * kInner);
  int x[2] = {kGap, kGap};
  // With pocket columns 976 high, the lower row starts at 28 + 30 + 976 + 16 = 1050.
  const int y[2] = {kTitle, kTitle + kLabel + pocket_height + kGap};
  auto paste = [&](const platform::Bitmap& image, int left, int top) {
    for (int r = 0; r < image.height(); ++r)
      std::copy(image.row(r), image.row(r) + image.width(), sheet.row(top + r) + left);
  };
  for (std::size_t i = 0; i < preview.shots.size(); ++i) {
    const ProgramShot& shot = preview.shots[i];
    const PreviewScreen& s = shot.screen;
    const int row = s.smartphone ? 1 : 0;
    std::string first = label(s), second = "main form, about, practice";
    // The layout preview may hold fewer shots than there are screens; the label then goes without
    // a scale and the second line keeps its general text.
    if (i < layout.shots.size()) {
      first += "  x" + std::to_string(layout.shots[i].scale);
      if (!layout.shots[i].variant.empty()) second = layout.shots[i].variant;
    }
    small.draw(canvas, ink, from_utf8(first), {x[row], y[row]}, {s.width, kLabel / 2},
               HAlignment::LEFT, VAlignment::VCENTER);
    small.draw(canvas, ink, from_utf8(second), {x[row], y[row] + kLabel / 2}, {s.width, kLabel / 2},
               HAlignment::LEFT, VAlignment::VCENTER);
    const int top = y[row] + kLabel;
    // All three sizes are tested because of the unclipped copy. The empty pictures of a failed run
    // do not pass, and neither does a screenshot of the wrong size, so both get the dark panel.
    if (shot.main.width() == s.width && shot.main.height() == s.height &&
        shot.about.width() == s.width && shot.about.height() == s.height &&
        shot.practice.width() == s.width && shot.practice.height() == s.height) {
      paste(shot.main, x[row], top);
      paste(shot.about, x[row], top + s.height + kInner);
      paste(shot.practice, x[row], top + 2 * (s.height + kInner));
    } else {
      // A failed run: its screens dark, with the word that it failed.
      canvas.fill_rect({x[row], top}, {s.width, 3 * s.height + 2 * kInner},
                       Color{0x40, 0x10, 0x10});
      small.draw(canvas, light, u"the program failed here", {x[row], top}, {s.width, s.height},
                 HAlignment::CENTER, VAlignment::VCENTER);
    }
    // A failed screen takes up its column too, so the columns after it keep their places.
    x[row] += s.width + kGap;
  }
  return sheet;
}

}  // namespace skintool
