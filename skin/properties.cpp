/*
 * Answers property lookups against the current skin image and swaps skin or language underneath
 * the forms. A lookup goes from names to a node (control_node or form_node), from the node to a
 * record offset through table_search, and from the record to a value read at fixed offsets; offset
 * 0 stands for "not found". impl_ and translator_ are replaced as whole objects, so offsets and
 * references taken from them last only until the next load. load_skin and a successful
 * load_language end with notify(), which calls reload() on the forms registered with this object.
 */
#include "skin/properties.h"

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/os/log.h"
#include "foundation/os/path.h"
#include "platform/core/text.h"
#include "skin/properties_impl.h"

namespace zazaviz {

using namespace skin;

namespace {

// Both pointers are borrowed. One list serves all Properties objects, so the pair tells notify()
// whose forms to call.
struct Registration {
  Properties* properties;
  ReloadTarget* target;
};

std::vector<Registration>& registrations() {
  static std::vector<Registration> list;
  return list;
}

[[noreturn]] void report_no_skin(const std::u16string& path) {
  os::fatal_error(u"report_no_skin",
                  u"Skin file {" + path + u"} was invalid, but no check_version performed");
}

[[noreturn]] void report_no_kind(const std::u16string& path, const std::u16string& kind) {
  os::fatal_error(u"report_no_form", u"Skin file {" + path + u"} has no kind {" + kind + u"}");
}

[[noreturn]] void report_no_control(const std::u16string& path, const std::u16string& form,
                                    const std::u16string& control) {
  os::fatal_error(u"report_no_control", u"Skin file {" + path + u"} form {" + form +
                                            u"} has no control {" + control + u"}");
}

// The list of forms comes from the last choose_form search, so this has to run straight after the
// failed choice, before another form is looked up.
[[noreturn]] void report_no_form(const PropertiesImpl& impl, const std::u16string& form) {
  os::fatal_error(u"report_no_form", u"Skin file {" + impl.skin_path() + u"} has no form {" + form +
                                         u"} for workarea_size=" +
                                         platform::decimal(impl.device().work_width) + u" " +
                                         platform::decimal(impl.device().work_height) +
                                         u". list of all forms:\n" + impl.report());
}

}  // namespace

void register_reload_target(Properties& properties, ReloadTarget& target) {
  registrations().push_back({&properties, &target});
}

// Drops every entry of the target, whichever Properties it was registered with; the rest keep
// their order. A target that is not in the list changes nothing.
void unregister_reload_target(ReloadTarget& target) {
  auto& list = registrations();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const Registration& r) { return r.target == &target; }),
             list.end());
}

// Both pointers are set from the start, so the other methods dereference them without a test.
Properties::Properties()
    : impl_(std::make_unique<PropertiesImpl>()),
      translator_(std::make_unique<StringTranslator>()) {}

// Defined here because the header only declares PropertiesImpl, and unique_ptr needs the complete
// type to delete it.
Properties::~Properties() = default;

const std::u16string& Properties::skin_path() const {
  return impl_->skin_path();
}

int Properties::scale() const {
  return impl_->scale();
}

// Returns 0 only when both names are empty; any other miss ends the program in one of the reports,
// so callers need no error path of their own.
std::uint32_t Properties::control_node(const std::u16string& form, const std::u16string& control) {
  if (!impl_->valid()) report_no_skin(impl_->skin_path());
  if (!form.empty()) {
    // choose_form has to come first: find_control searches below its node, and a change of form
    // empties the control cache. A form without a suitable variant falls through to the same
    // report as a missing control.
    if (const std::uint32_t f = impl_->choose_form(form))
      if (const std::uint32_t c = impl_->find_control(f, control)) return c;
    report_no_control(impl_->skin_path(), form, control);
  }
  if (const std::uint32_t k = impl_->find_kind(control)) return k;
  if (!control.empty()) report_no_kind(impl_->skin_path(), control);
  return 0;
}

// Never returns 0, since report_no_form does not return; callers may add offsets to the result
// unchecked.
std::uint32_t Properties::form_node(const std::u16string& form) {
  if (!impl_->valid()) report_no_skin(impl_->skin_path());
  if (const std::uint32_t f = impl_->choose_form(form)) return f;
  report_no_form(*impl_, form);
}

// The offset of the property's record in the given table of the node, or 0. The caller must read
// it with the layout of that same table, as the offset carries no type.
std::uint32_t Properties::record(const std::u16string& form, const std::u16string& control,
                                 const std::u16string& property, Table table) {
  const std::uint32_t node = control_node(form, control);
  return node ? table_search(impl_->image(), node, table, property) : 0;
}

std::uint32_t Properties::form_record(const std::u16string& form, const std::u16string& property,
                                      Table table) {
  return table_search(impl_->image(), form_node(form), table, property);
}

Color Properties::get_color(const std::u16string& form, const std::u16string& control,
                            const std::u16string& property, Color fallback) {
  const std::uint32_t r = record(form, control, property, Table::kColor);
  if (!r) return fallback;
  const SkinImage& img = impl_->image();
  // The three channels are single bytes that follow the record's first two bytes.
  return {img.u8(r + 2), img.u8(r + 3), img.u8(r + 4)};
}

std::u16string Properties::get_string(const std::u16string& form, const std::u16string& control,
                                      const std::u16string& property,
                                      const std::u16string& fallback) {
  const std::uint32_t r = record(form, control, property, Table::kString);
  if (!r) return fallback;
  // The record holds the offset of the text, not the text itself. That text also serves as the
  // fallback for translate, so the caller's default plays no part once a record exists.
  const std::u16string value = impl_->image().string_at(impl_->image().u16(r + 2));
  return translate(value, value);
}

std::int32_t Properties::get_integer(const std::u16string& form, const std::u16string& control,
                                     const std::u16string& property, std::int32_t fallback) {
  const std::uint32_t r = record(form, control, property, Table::kInteger);
  return r ? impl_->image().i32(r + 4) : fallback;
}

// Reads the same integer records as get_integer; the caller decides whether a value is a length. A
// stored 20 gives 40 at scale 2, while a default of 20 stays 20.
std::int32_t Properties::get_scaled_integer(const std::u16string& form,
                                            const std::u16string& control,
                                            const std::u16string& property, std::int32_t fallback) {
  const std::uint32_t r = record(form, control, property, Table::kInteger);
  // Unsigned arithmetic: a hostile value wraps instead of overflowing.
  return r ? static_cast<std::int32_t>(static_cast<std::uint32_t>(impl_->image().i32(r + 4)) *
                                       static_cast<std::uint32_t>(impl_->scale()))
           : fallback;
}

Point Properties::get_point(const std::u16string& form, const std::u16string& control,
                            const std::u16string& property, Point fallback) {
  const std::uint32_t r = record(form, control, property, Table::kPoint);
  if (!r) return fallback;
  const SkinImage& img = impl_->image();
  // Coordinates are signed 16-bit values, so negative positions are possible: a stored (-3, 10)
  // gives (-6, 20) at scale 2.
  return {img.i16(r + 2) * impl_->scale(), img.i16(r + 4) * impl_->scale()};
}

Cursor Properties::get_cursor(const std::u16string& form, const std::u16string& control,
                              const std::u16string& property, Cursor fallback) {
  const std::uint32_t r = record(form, control, property, Table::kString);
  if (!r) return fallback;
  // The name is looked up as stored, without translate(), so a language file cannot change which
  // cursor is chosen.
  const Cursor c = cursor_by_name(impl_->image().string_at(impl_->image().u16(r + 2)));
  return c ? c : fallback;
}

// Shared by the control and form lookups. The record has four corners of two 16-bit values from
// byte 2 on, 2 + 4 * 4 = 18, then the picture index at byte 18 and the stretch flag at byte 19.
Picture Properties::picture_at(std::uint32_t r, const Picture& fallback) const {
  if (!r) return fallback;
  const SkinImage& img = impl_->image();
  const std::size_t index = img.u8(r + 18);
  // The index counts in the order of the skin's picture list; one past its end gives the default
  // instead of reading outside the vector.
  if (index >= impl_->pictures().size()) return fallback;
  // The corners go on a local object, because several records may name the same picture with
  // different corners.
  Picture p = impl_->pictures()[index];
  const std::int32_t s = impl_->scale();
  auto corner = [&](std::uint32_t at) { return Point{img.u16(at) * s, img.u16(at + 2) * s}; };
  p.set_p0(corner(r + 2));
  p.set_p1(corner(r + 6));
  p.set_p2(corner(r + 10));
  p.set_p3(corner(r + 14));
  p.set_stretch(img.u8(r + 19) != 0);
  return p;
}

Picture Properties::get_picture(const std::u16string& form, const std::u16string& control,
                                const std::u16string& property, const Picture& fallback) {
  return picture_at(record(form, control, property, Table::kPicture), fallback);
}

Font Properties::get_font(const std::u16string& form, const std::u16string& control,
                          const std::u16string& property, const Font& fallback) {
  const std::uint32_t r = record(form, control, property, Table::kFont);
  if (!r) return fallback;
  const std::int32_t index = impl_->image().i32(r + 4);
  // The sign is tested before the cast: -1 turned into size_t would be a huge number.
  if (index < 0 || static_cast<std::size_t>(index) >= impl_->fonts().size()) return fallback;
  return impl_->fonts()[static_cast<std::size_t>(index)];
}

// The value is returned unscaled. Unlike the control lookups, the form name must not be empty
// here: choose_form answers 0 for it and the program ends.
std::int32_t Properties::get_form_integer(const std::u16string& form,
                                          const std::u16string& property, std::int32_t fallback) {
  const std::uint32_t r = form_record(form, property, Table::kInteger);
  return r ? impl_->image().i32(r + 4) : fallback;
}

Point Properties::get_form_point(const std::u16string& form, const std::u16string& property,
                                 Point fallback) {
  const std::uint32_t r = form_record(form, property, Table::kPoint);
  if (!r) return fallback;
  const SkinImage& img = impl_->image();
  return {img.i16(r + 2) * impl_->scale(), img.i16(r + 4) * impl_->scale()};
}

Picture Properties::get_form_picture(const std::u16string& form, const std::u16string& property,
                                     const Picture& fallback) {
  return picture_at(form_record(form, property, Table::kPicture), fallback);
}

std::int32_t Properties::control_count(const std::u16string& form) {
  return impl_->image().i32(form_node(form) + kFormControlCount);
}

// Calling this in a loop with control_count is cheap, because form_node answers a repeated form
// name from the cache.
ControlEntry Properties::control_at(const std::u16string& form, std::int32_t index) {
  const std::uint32_t node = form_node(form);
  const SkinImage& img = impl_->image();
  if (index < 0 || index >= img.i32(node + kFormControlCount)) return {};
  // Each entry takes 4 bytes, a 16-bit offset of the name and one of the kind, so index 3 starts
  // 12 bytes into the list.
  const std::uint32_t e = node + kFormControlList + 4 * static_cast<std::uint32_t>(index);
  return {img.string_at(img.u16(e)), img.string_at(img.u16(e + 2))};
}

std::u16string Properties::translate(const std::u16string& text,
                                     const std::u16string& fallback) const {
  return translator_->translate(text, fallback);
}

// Both paths are references and may come from skin_path() and language_path() of this object:
// neither is read after the object that holds it has been replaced.
bool Properties::load_skin(const std::u16string& skin_path, const std::u16string& language_path,
                           Size screen) {
  bool opened = false;
  // Replaced before any form reloads, so the forms read the new skin's strings in the new
  // language. Unlike in load_language, a file that cannot be opened still replaces the translator.
  translator_ = std::make_unique<StringTranslator>(StringTranslator::load(language_path, &opened));
  auto fresh = std::make_unique<PropertiesImpl>(skin_path, screen);
  // Remembered now because fresh may be rebuilt from memory below; the result tells about the
  // file, not about the skin in use.
  const bool loaded = fresh->valid();
  if (!loaded && impl_->valid()) {
    const std::u16string real = os::expand_path(skin_path);
    if (skin_path == impl_->skin_path()) {
      os::get_log() << u"Error: skin [" << real
                    << u"] cannot be read again: laid out from the image in memory\n";
      // The constructor takes its own copy of the bytes, so the old impl_ can be destroyed
      // afterwards. Scale, work area, pictures and fonts are worked out again for the new screen.
      fresh = std::make_unique<PropertiesImpl>(skin_path, impl_->bytes(),
                                               SkinDevice::for_screen(screen));
    } else {
      os::get_log() << u"Error: skin [" << real << u"] cannot be used: the current skin stays\n";
    }
  }
  // An invalid skin is taken only when the current one is invalid too, so that its path appears in
  // the error reports. A valid skin is never replaced by an invalid one here.
  if (fresh->valid() || !impl_->valid()) impl_ = std::move(fresh);
  // Runs even when the skin was refused, since the language has changed in any case.
  notify();
  return loaded;
}

bool Properties::has_skin() const {
  return impl_->valid();
}

bool Properties::load_language(const std::u16string& path) {
  bool opened = false;
  // Loaded into a local first: on failure the current translator stays and no form reloads.
  auto t = std::make_unique<StringTranslator>(StringTranslator::load(path, &opened));
  if (!opened) return false;
  translator_ = std::move(t);
  notify();
  return true;
}

// Must not be given null, since every lookup dereferences impl_. Forms are not told; they keep
// what they have read until something reloads them.
void Properties::set_impl(std::unique_ptr<PropertiesImpl> impl) {
  impl_ = std::move(impl);
}

void Properties::set_skin(const std::u16string& path, const SkinDevice& device) {
  set_impl(std::make_unique<PropertiesImpl>(path, device));
}

bool Properties::skin_valid() const {
  return impl_->valid();
}

int Properties::skin_scale() const {
  return impl_->scale();
}

std::optional<std::u16string> Properties::chosen_form(std::u16string_view name) {
  return impl_->chosen_form_name(name);
}

void Properties::notify() {
  // A reload may register or unregister forms: the forms of the list as it was are called, each
  // only while it is still registered. A form made during the reload reads the new skin anyway.
  const std::vector<Registration> forms = registrations();
  for (const Registration& r : forms) {
    if (r.properties != this) continue;
    // Read again on each round, because the previous reload() may have changed the list. With
    // forms A, B and C, if A's reload destroys B, B is skipped and C is still called. Only
    // addresses are compared, so a dead target is never dereferenced.
    const auto& now = registrations();
    const bool live = std::any_of(now.begin(), now.end(), [&](const Registration& x) {
      return x.target == r.target && x.properties == this;
    });
    if (live) r.target->reload();
  }
}

}  // namespace zazaviz
