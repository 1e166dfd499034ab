// metronome-skin: compile, decompile, check and pack skins.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "foundation/os/path.h"
#include "platform/raster/bitmap.h"
#include "skin/skin_file.h"
#include "tools/skin/program_preview.h"
#include "tools/skin/skin_check.h"
#include "tools/skin/skin_preview.h"
#include "tools/skin/skin_source.h"

namespace {

// An empty file counts as read and leaves `out` empty. When the file cannot be opened, `out` keeps
// what it held before.
bool read_file(const std::string& path, std::vector<std::uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A failed open needs no test of its own, as the stream then stays failed and the result is false.
// The flush comes before the result is taken, so an error that shows only when the buffered bytes
// go out, such as a full disk, is still reported.
bool write_file(const std::string& path, const std::vector<std::uint8_t>& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out.flush());
}

// Both kinds of slash split a path on every platform, so "a\b/c.skin" gives "c.skin". A path that
// ends in a slash gives an empty name.
std::string base_file_name(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The output is opened only after parsing and compiling have both succeeded, so an error in the
// source leaves an existing .skin file as it was.
int do_compile(const std::string& source_path, const std::string& out_path) {
  std::vector<std::uint8_t> text;
  if (!read_file(source_path, text)) {
    std::cerr << source_path << ": cannot read\n";
    return 1;
  }
  std::string error;
  const auto source =
      skintool::parse_source(std::string(text.begin(), text.end()), source_path, &error);
  if (!source) {
    std::cerr << error << '\n';
    return 1;
  }
  // The compile step gives its line apart from the message, so path and line are put in front
  // here. The parse step was handed the path, and its message is printed as it comes.
  int line = 0;
  const auto image = skintool::compile(*source, &error, &line);
  if (!image) {
    std::cerr << source_path << ':' << line << ": " << error << '\n';
    return 1;
  }
  if (!write_file(out_path, *image)) {
    std::cerr << out_path << ": cannot write\n";
    return 1;
  }
  return 0;
}

// Only the skin's text goes to standard output; the errors go to standard error, so the output can
// be redirected into a source file.
int do_decompile(const std::string& skin_path, bool json) {
  // The loader's reading: the first .skin entry of an archive, or the plain file.
  const zazaviz::SkinBytes read =
      zazaviz::read_skin_bytes(skintool::from_utf8(skin_path), zazaviz::SkinRead::kWhole);
  if (read.short_read) {
    std::cerr << skin_path << ": cannot read\n";
    return 1;
  }
  std::string error;
  const auto source = skintool::decompile(read.bytes, &error);
  if (!source) {
    std::cerr << skin_path << ": " << error << '\n';
    return 1;
  }
  std::cout << (json ? skintool::write_json(*source) : skintool::write_source(*source));
  return 0;
}

// Folds A to Z only, so "Main.BMP" equals "main.bmp", while bytes outside ASCII must match
// exactly. The sizes are compared first because std::equal is given just the start of `b` and
// would run past the end of a shorter one.
bool same_name(const std::string& a, const std::string& b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// Entries keep the order given but lose their folders, so a/Main.bmp and b/main.bmp collide and
// end with status 2; a failed read or write gives 1. All inputs are in memory before the archive
// is opened, so a bad input leaves an existing archive untouched.
int do_pack(const std::string& out_path, const std::vector<std::string>& files) {
  std::vector<skintool::ZipEntry> entries;
  std::vector<std::string> beside;  // stored, but never read from the archive
  for (const std::string& f : files) {
    skintool::ZipEntry e{base_file_name(f), {}};
    for (const skintool::ZipEntry& have : entries) {
      if (same_name(have.name, e.name)) {
        std::cerr << f << ": a second entry named " << e.name << '\n';
        return 2;
      }
    }
    // A file without a skin extension is packed all the same. Its name is kept for a note after
    // the archive is written, which leaves the status at 0.
    if (!zazaviz::has_skin_extension(skintool::from_utf8(e.name))) beside.push_back(e.name);
    if (!read_file(f, e.data)) {
      std::cerr << f << ": cannot read\n";
      return 1;
    }
    entries.push_back(std::move(e));
  }
  if (!write_file(out_path, skintool::write_zip(entries))) {
    std::cerr << out_path << ": cannot write\n";
    return 1;
  }
  for (const std::string& name : beside)
    std::cerr << out_path << ": the loader reads only the archive's .skin entry; ship " << name
              << " beside the archive\n";
  return 0;
}

// Cuts the ending so that screen names can be appended: "out.png" gives "out". The match is
// case-sensitive and needs something before the dot, so "out.PNG" and a bare ".png" stay whole.
std::string png_stem(std::string out) {
  if (out.size() > 4 && out.compare(out.size() - 4, 4, ".png") == 0) out.resize(out.size() - 4);
  return out;
}

// Runs the program with the skin on every standard screen; writes the contact sheet to `out` and
// each screen's pictures beside it (OUT-pocket-240x320-main.png, ...-about.png). Each failed
// screen is one line on standard error, and the status is 1.
int do_program_preview(const std::string& skin_path, const std::string& out,
                       const std::string& language, std::string program, int jobs) {
  if (program.empty()) program = skintool::to_utf8(os::expand_path(u"%app_path%/metronome"));
  skintool::ProgramPreviewOptions options;
  options.program = program;
  // The option may be a path, but the program is given a bare name: "lang/German.lng" becomes
  // "German". Only the last dot counts, and a dot at the very start cuts nothing, so the name
  // cannot become empty that way.
  options.language = language.empty() ? std::string() : base_file_name(language);
  if (const auto dot = options.language.rfind('.'); dot != std::string::npos && dot > 0)
    options.language.resize(dot);
  options.parallel = jobs;
  const skintool::ProgramPreview result = skintool::preview_in_program(skin_path, options);
  // The layout preview only names each screen's variant and scale in the labels.
  const skintool::PreviewResult layout = skintool::preview_skin(skin_path, "FormMain", "");
  bool written =
      platform::write_png(skintool::program_contact_sheet(
                              result, layout, base_file_name(skin_path) + " in the program"),
                          out);
  const std::string stem = png_stem(out);
  for (const skintool::ProgramShot& shot : result.shots) {
    // A failed run has all three of its pictures emptied, so looking at the main form is enough to
    // skip it.
    if (shot.main.empty()) continue;
    const std::string name = stem + (shot.screen.smartphone ? "-phone-" : "-pocket-") +
                             std::to_string(shot.screen.width) + "x" +
                             std::to_string(shot.screen.height);
    // The write stands left of the && so that it runs even after an earlier one failed. Swapped
    // round, the first failure would skip all the later pictures.
    written = platform::write_png(shot.main, name + "-main.png") && written;
    written = platform::write_png(shot.about, name + "-about.png") && written;
    written = platform::write_png(shot.practice, name + "-practice.png") && written;
  }
  // A failed write wins over failed screens: the status is 2 and the problems are not printed.
  // Status 1 therefore means that the pictures were written but some screen failed.
  if (!written) {
    std::cerr << out << ": cannot write\n";
    return 2;
  }
  for (const std::string& p : result.problems) std::cerr << p << '\n';
  return result.problems.empty() ? 0 : 1;
}

// Writes the contact sheet to `out` and each screen beside it (OUT-pocket-240x320.png, ...); prints
// the problems found, one a line. Status 1 when there are any.
int do_preview(const std::string& skin_path, const std::string& out, const std::string& form,
               const std::string& language) {
  const skintool::PreviewResult result = skintool::preview_skin(skin_path, form, language);
  const std::string stem = png_stem(out);
  // As in the program preview, `written` gathers the outcome of all files, and one failure does
  // not stop the rest.
  bool written = platform::write_png(
      skintool::contact_sheet(result, base_file_name(skin_path) + ": " + form), out);
  for (const skintool::PreviewShot& shot : result.shots) {
    const std::string name = stem + (shot.screen.smartphone ? "-phone-" : "-pocket-") +
                             std::to_string(shot.screen.width) + "x" +
                             std::to_string(shot.screen.height) + ".png";
    written = platform::write_png(shot.image, name) && written;
  }
  if (!written) {
    std::cerr << out << ": cannot write\n";
    return 2;
  }
  // The problems go to standard output here, whereas the program preview prints its own to
  // standard error.
  for (const std::string& p : result.problems) std::cout << p << '\n';
  return result.problems.empty() ? 0 : 1;
}

}  // namespace

// The variables bound to the options are filled by app.parse, so they have to be declared before
// it and live until the chosen command has run. The called function's result becomes the exit
// status; "check" has no function of its own and is handled by the code at the end.
int main(int argc, char** argv) {
  CLI::App app{"Compile, inspect and pack metronome skins"};
  // Exactly one subcommand must be given. The last part of main relies on this when it takes
  // whatever is left to be "check".
  app.require_subcommand(1);

  std::string source_path, out_path;
  auto* compile = app.add_subcommand("compile", "compile a skin source to a .skin file");
  compile->add_option("SOURCE", source_path, "skin source")->required();
  compile->add_option("-o,--output", out_path, "the .skin file to write")->required();

  std::string skin_path;
  bool json = false;
  auto* decompile = app.add_subcommand("decompile", "print the source (or JSON) of a .skin file");
  decompile->add_option("SKIN", skin_path, ".skin file")->required();
  decompile->add_flag("--json", json, "print JSON instead of source");

  // The initial values serve as defaults when an option is absent, so "pocket" stands unless
  // --device is given.
  std::string check_path, device = "pocket", screen, form;
  auto* check = app.add_subcommand("check", "load a skin as the program would and report");
  check->add_option("SKIN", check_path, ".skin file or archive")->required();
  check->add_option("--device", device, "pocket or smartphone")
      ->check(CLI::IsMember({"pocket", "smartphone"}));
  check->add_option("--screen", screen, "screen size WxH")->required();
  check->add_option("--form", form, "form name to choose a variant for");

  std::string zip_path;
  std::vector<std::string> files;
  auto* pack = app.add_subcommand(
      "pack",
      "write a stored zip archive; the loader reads only its .skin entry, so bitmaps ship beside "
      "the archive");
  pack->add_option("OUT", zip_path, "archive to write")->required();
  pack->add_option("FILES", files, "files to store, in order")->required();

  std::string preview_path, preview_out, preview_form = "FormMain", preview_language,
                                         preview_program;
  bool preview_layout = false;
  int preview_jobs = 4;
  auto* preview = app.add_subcommand(
      "preview",
      "run the program (next to this tool) with a skin on every standard screen and put its main "
      "form, about and practice dialogs into a contact sheet; --layout draws a form from the skin "
      "alone");
  preview->add_option("SKIN", preview_path, ".skin file or archive")->required();
  preview->add_option("-o,--output", preview_out, "the PNG to write")->required();
  // The flag's pointer is kept to tie other options to it: --form is refused without --layout, and
  // --program and --jobs are refused with it. --language works in both modes.
  auto* layout_flag = preview->add_flag(
      "--layout", preview_layout, "draw the layout from the skin alone, with its geometry check");
  preview->add_option("--form", preview_form, "with --layout: form name (default FormMain)")
      ->needs(layout_flag);
  preview->add_option("--language", preview_language,
                      "a language file for the texts (the program takes the one of that name "
                      "next to it)");
  preview
      ->add_option("--program", preview_program, "the program to run (default: next to this tool)")
      ->excludes(layout_flag);
  preview->add_option("--jobs", preview_jobs, "runs of the program at once (default 4)")
      ->check(CLI::Range(1, 16))
      ->excludes(layout_flag);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help prints its text and ends well; every usage error ends with 2, as in the other tools.
    const int status = app.exit(e);
    return status == 0 ? 0 : 2;
  }

  if (*compile) return do_compile(source_path, out_path);
  if (*decompile) return do_decompile(skin_path, json);
  if (*pack) return do_pack(zip_path, files);
  // The layout case must be tested before the plain preview below, whose condition holds for it as
  // well.
  if (*preview && preview_layout)
    return do_preview(preview_path, preview_out, preview_form, preview_language);
  if (*preview)
    return do_program_preview(preview_path, preview_out, preview_language, preview_program,
                              preview_jobs);
  int w = 0, h = 0;
  char x = 0, rest = 0;
  std::istringstream in(screen);
  // The extra read of `rest` must fail, which refuses anything after the height: "240x320" passes,
  // "240x320x2" does not. Blanks are skipped, negative sizes are refused and zero is let through.
  // A number too large for an int fails its own read and ends here too.
  if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || (in >> rest) || w < 0 || h < 0) {
    std::cerr << "--screen: expected WxH, got " << screen << '\n';
    return 2;
  }
  std::string notes;
  bool usable = false;
  // A null form says that --form was not given, which differs from giving an empty name. The call
  // fills `notes` and `usable` while it makes the report, so both are read only after this
  // statement; the exit status follows `usable` alone, whatever the notes say.
  std::cout << skintool::check_skin(check_path, device == "smartphone", w, h,
                                    check->count("--form") ? &form : nullptr, &notes, &usable);
  std::cerr << notes;
  return usable ? 0 : 1;
}
