// The property source of one skin and one language, shared by all forms of the program.
//
// Forms and controls never read the skin image: they ask a `Properties` for a named property of a
// form, of a control of a form, or of a kind, with the value to use when the skin lacks it.
// Geometry is stored at scale 1 and multiplied by the skin's scale; strings are translated by the
// current language. A missing skin, form, control or kind is a fatal error (the program ends);
// a missing property is not. Loading a skin or a language replaces the current `PropertiesImpl`
// or `StringTranslator` as a whole and makes every registered form reload. UI thread only.
//
// Control-level lookups take (form, control, property, default); with an empty form name the
// control name is a kind name (controls created for a kind), and an empty kind name returns the
// default.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "canvas/cursor.h"
#include "canvas/font.h"
#include "canvas/geometry.h"
#include "canvas/picture.h"
#include "foundation/liba/nocopy.h"
#include "skin/skin_image.h"
#include "skin/skin_probe.h"
#include "skin/string_translator.h"

namespace zazaviz {

class Properties;
class PropertiesImpl;  // skin/properties_impl.h, private to skin/ and its tests

// What a form offers to be told of a skin or language load. Forms register themselves in their
// construction order (the order of the global form list) and unregister before they die.
class ReloadTarget {
 public:
  virtual ~ReloadTarget() = default;
  virtual void reload() = 0;
};
void register_reload_target(Properties& properties, ReloadTarget& target);
void unregister_reload_target(ReloadTarget& target);

// One entry of a form's control list.
struct ControlEntry {
  std::u16string name;
  std::u16string kind;
};

class Properties : liba::Nocopy {
 public:
  // No skin (every lookup ends the program with the no-skin error) and no translations.
  Properties();
  ~Properties();

  Color get_color(const std::u16string& form, const std::u16string& control,
                  const std::u16string& property, Color fallback);
  // Translated when found; the default is returned as given.
  std::u16string get_string(const std::u16string& form, const std::u16string& control,
                            const std::u16string& property, const std::u16string& fallback);
  std::int32_t get_integer(const std::u16string& form, const std::u16string& control,
                           const std::u16string& property, std::int32_t fallback);
  // The value times the scale; the default unscaled.
  std::int32_t get_scaled_integer(const std::u16string& form, const std::u16string& control,
                                  const std::u16string& property, std::int32_t fallback);
  // (x, y) times the scale; the default unscaled.
  Point get_point(const std::u16string& form, const std::u16string& control,
                  const std::u16string& property, Point fallback);
  // The cursor the string value names; the default also for a value that names none.
  Cursor get_cursor(const std::u16string& form, const std::u16string& control,
                    const std::u16string& property, Cursor fallback);
  // The skin's picture with the record's corners (times the scale) and stretch flag.
  Picture get_picture(const std::u16string& form, const std::u16string& control,
                      const std::u16string& property, const Picture& fallback);
  Font get_font(const std::u16string& form, const std::u16string& control,
                const std::u16string& property, const Font& fallback);

  std::int32_t get_form_integer(const std::u16string& form, const std::u16string& property,
                                std::int32_t fallback);
  Point get_form_point(const std::u16string& form, const std::u16string& property, Point fallback);
  Picture get_form_picture(const std::u16string& form, const std::u16string& property,
                           const Picture& fallback);

  // The form's control list: its length, and an entry (empty names for an index outside it).
  std::int32_t control_count(const std::u16string& form);
  ControlEntry control_at(const std::u16string& form, std::int32_t index);

  std::u16string translate(const std::u16string& text, const std::u16string& fallback) const;
  std::u16string translate(const std::u16string& text) const { return translate(text, text); }

  const std::u16string& skin_path() const;
  // The scale the loaded skin draws at on this screen (1, or 2 on a 192-dpi screen).
  int scale() const;
  const std::u16string& language_path() const { return translator_->path(); }

  // Makes the language at `language_path` current (empty when it cannot be opened), then the
  // skin at `skin_path` for the screen, then reloads every registered form. When a valid skin is
  // loaded and the new one is not usable (gone, damaged), the one in memory stays: the same skin
  // again (a rotation) is laid out anew from its image in memory, another one is not taken; the
  // log names the file. True when the file at `skin_path` was read and is valid.
  bool load_skin(const std::u16string& skin_path, const std::u16string& language_path, Size screen);
  // Whether a valid skin is loaded.
  bool has_skin() const;
  // Makes the language at `path` current and reloads the forms; false (and nothing changes)
  // when the file cannot be opened.
  bool load_language(const std::u16string& path);

  // The name of the variant the skin chooses for the form `name` on this device; none when the
  // skin has no such form. The skin must be valid.
  std::optional<std::u16string> chosen_form(std::u16string_view name);

  // For tools: makes the skin at `path`, loaded for the given device facts, current without
  // reloading the forms; whether it is valid, and its scale.
  void set_skin(const std::u16string& path, const SkinDevice& device);
  bool skin_valid() const;
  int skin_scale() const;

  // For tests and tools: the current skin, and replacing it without reading a file.
  PropertiesImpl& impl() { return *impl_; }
  void set_impl(std::unique_ptr<PropertiesImpl> impl);

 private:
  std::uint32_t control_node(const std::u16string& form, const std::u16string& control);
  std::uint32_t form_node(const std::u16string& form);
  std::uint32_t record(const std::u16string& form, const std::u16string& control,
                       const std::u16string& property, skin::Table table);
  std::uint32_t form_record(const std::u16string& form, const std::u16string& property,
                            skin::Table table);
  Picture picture_at(std::uint32_t record, const Picture& fallback) const;
  void notify();

  std::unique_ptr<PropertiesImpl> impl_;
  std::unique_ptr<StringTranslator> translator_;
};

}  // namespace zazaviz
