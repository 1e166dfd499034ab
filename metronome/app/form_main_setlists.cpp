// The main form's presets and setlists: slots, songs, their menus and the song's place.
#include "metronome/app/form_main.h"

#include "metronome/app/setlists.h"
#include "metronome/engine/presets.h"
#include "metronome/engine/texts.h"

using namespace zazaviz;

// ---- SongFrame

namespace {

// Tells whether the current skin describes the song frame, by walking the form's control entries
// until the name matches.
bool lists_song(Container& form) {
  const std::int32_t count = form.properties->control_count(form.form_name);
  for (std::int32_t i = 0; i < count; ++i)
    if (form.properties->control_at(form.form_name, i).name == u"frmSong") return true;
  return false;
}

}  // namespace

// Read at construction like every skin control when the skin lists it, so it is placed and
// stacked on registration as they are.
FormMainMetronome::SongFrame::SongFrame(Container& form)
    : ControlFrame(form, u"frmSong", lists_song(form) ? kModeSkin : kModeCode) {}

void FormMainMetronome::SongFrame::reload_properties() {
  // The skin may have changed, so the mode is decided again before the base class reads
  // properties. In code mode the place and size left by the former skin are cleared first.
  mode = lists_song(*container) ? kModeSkin : kModeCode;
  if (mode == kModeCode) {
    skin_position = Point{};
    skin_size = Size{};
    set_rect(Point{}, Size{});
  }
  ControlFrame::reload_properties();
}

void FormMainMetronome::load_preset(int number) {
  const metronome::presets::Slot slot = metronome::presets::read_slot(number);
  // An empty slot changes nothing.
  if (!slot.preset) return;
  set_tempo(slot.preset->tempo);
  set_pattern(slot.preset->pattern);
  set_volume(slot.preset->volume);
  select_sound(slot.preset->sound);
  set_subdivision(slot.preset->subdivision);
  // Practice comes last because set_practice may start playing again, and the preset's tempo,
  // pattern and sound are set by then.
  set_practice(slot.preset->practice);
}

void FormMainMetronome::save_preset(int number) {
  metronome::presets::save_slot(number, {current_tempo(), current_pattern(), player.volume(),
                                         sound_name, subdivision(), practice_settings()});
}

void FormMainMetronome::show_setlist_messages(const std::vector<std::u16string>& messages) {
  if (messages.empty()) return;
  // At most a screenful; the log and standard error have them all.
  constexpr std::size_t shown = 5;
  std::u16string text;
  // With 8 messages, five lines are shown and the last line ends in 3, the number left out.
  for (std::size_t i = 0; i < messages.size() && i < shown; ++i) {
    if (!text.empty()) text += u"\n";
    text += messages[i];
  }
  if (messages.size() > shown) {
    const std::string more = std::to_string(messages.size() - shown);
    text += u"\n" + properties->translate(std::u16string(texts::kSetlistMore)) + u" " +
            std::u16string(more.begin(), more.end());
  }
  message_box(properties->translate(std::u16string(texts::kSetlist)), text);
}

void FormMainMetronome::choose_setlist(const std::u16string& path) {
  // The list is read into a local first. Its messages are shown even when loading fails, and a
  // failed load leaves the setlist in use untouched.
  const metronome::LoadedSetlist loaded = metronome::load_setlist(path);
  show_setlist_messages(loaded.messages);
  if (!loaded.loaded) return;
  setlist_file = path;
  setlist_songs = loaded.setlist.songs;
  // One past the end stands for no song chosen yet; choose_song(0) replaces it at once. For an
  // empty list this is 0.
  current_song = setlist_songs.size();
  if (setlist_songs.empty()) {
    show_skin_name();
  } else {
    choose_song(0);
  }
}

// Brings back the list and the place in it without applying the song: unlike choose_setlist, it
// leaves tempo, pattern and sound alone.
void FormMainMetronome::restore_setlist(const std::u16string& path, std::int32_t song) {
  if (path.empty()) return;
  const metronome::LoadedSetlist loaded = metronome::load_setlist(path);
  show_setlist_messages(loaded.messages);
  if (!loaded.loaded) return;
  setlist_file = path;
  setlist_songs = loaded.setlist.songs;
  // The stored place may not fit a list edited since. With 10 songs, -1 becomes 0 and 12 becomes
  // 9.
  current_song = setlist_songs.empty() ? 0
                                       : std::min(static_cast<std::size_t>(std::max(0, song)),
                                                  setlist_songs.size() - 1);
  show_skin_name();
}

// Forgets the list only; the tempo, pattern and sound of the last song stay in use.
void FormMainMetronome::close_setlist() {
  setlist_file.clear();
  setlist_songs.clear();
  current_song = 0;
  show_skin_name();
}

void FormMainMetronome::choose_song(std::size_t index) {
  // This also covers an empty list, where even index 0 is out of range.
  if (index >= setlist_songs.size()) return;
  current_song = index;
  const metronome::setlist::Song& song = setlist_songs[index];
  set_tempo(song.tempo);
  set_pattern(song.pattern);
  // A song without a sound set or a subdivision keeps the ones in use.
  if (!song.sound.empty()) select_sound(song.sound);
  if (song.subdivision > 0) set_subdivision(song.subdivision);
  show_skin_name();
}

void FormMainMetronome::step_song(int step) {
  // At an end nothing happens: a tempo changed by hand since stays.
  const std::size_t next = metronome::setlist::step(current_song, setlist_songs.size(), step);
  // An unchanged place must not reach choose_song, which would set the song's tempo again.
  if (next != current_song) choose_song(next);
}

void FormMainMetronome::on_instance_message(const std::u16string& text) {
  Form::on_instance_message(text);
  // A message without the option gives an empty path and leaves the setlist as it is.
  const std::u16string path = metronome::command_line_option(text, u"--setlist");
  if (!path.empty()) choose_setlist(path);
}

void FormMainMetronome::add_presets_menu(MenuEntry& entry) {
  const auto slots = metronome::presets::read_slots();
  const std::u16string empty = properties->translate(std::u16string(texts::kPresetEmpty));
  MenuEntry presets;
  presets.name = u"MenuPresets";
  presets.text = properties->translate(std::u16string(texts::kPresets));
  MenuEntry save;
  save.name = u"MenuPresetSave";
  save.text = properties->translate(std::u16string(texts::kPresetSave));
  // Slots are numbered from 1 while the array starts at 0. The number is written as one character,
  // so this naming holds for at most 9 slots.
  for (int n = 1; n <= metronome::presets::slot_count; ++n) {
    const auto& preset = slots[static_cast<std::size_t>(n - 1)].preset;
    const std::u16string digit(1, static_cast<char16_t>(u'0' + n));
    MenuEntry load;
    load.name = u"PresetLoad_" + digit;
    load.text = metronome::presets::slot_label(n, preset, empty);
    // An empty slot can't be loaded, but its entry under Save stays enabled so that it can be
    // filled.
    load.enabled = preset.has_value();
    load.separator_after = n == metronome::presets::slot_count;
    presets.children.add(load);
    MenuEntry to;
    to.name = u"PresetSave_" + digit;
    to.text = load.text;
    save.children.add(to);
  }
  presets.children.add(save);
  entry.children.add(presets);
}

void FormMainMetronome::add_setlist_menu(MenuEntry& entry) {
  MenuEntry menu;
  menu.name = u"MenuSetlist";
  menu.text = properties->translate(std::u16string(texts::kSetlist));
  if (!setlist_songs.empty()) {
    MenuEntry next;
    next.name = u"SongNext";
    next.text = properties->translate(std::u16string(texts::kSongNext));
    next.enabled = current_song + 1 < setlist_songs.size();
    menu.children.add(next);
    MenuEntry previous;
    previous.name = u"SongPrevious";
    previous.text = properties->translate(std::u16string(texts::kSongPrevious));
    previous.enabled = current_song > 0;
    previous.separator_after = true;
    menu.children.add(previous);
    // A long list shows the songs around the current one; Next and Previous reach the rest.
    constexpr std::size_t listed = 15;
    const std::size_t count = setlist_songs.size();
    // The current song sits in the middle where possible. With 40 songs, place 20 lists 13 to 27;
    // place 38 would start at 31 but is pulled back to 25, so 15 are still listed. Near the start,
    // the comparison keeps the unsigned subtraction from wrapping below zero.
    std::size_t first = current_song > listed / 2 ? current_song - listed / 2 : 0;
    if (count > listed) first = std::min(first, count - listed);
    const std::size_t end = std::min(count, first + listed);
    for (std::size_t i = first; i < end; ++i) {
      MenuEntry song;
      const std::string index = std::to_string(i);
      // The name carries the index from 0, the text the number from 1: the third song is Song_2
      // and reads "3.".
      song.name = u"Song_" + std::u16string(index.begin(), index.end());
      const std::string number = std::to_string(i + 1);
      song.text = std::u16string(number.begin(), number.end()) + u". " + setlist_songs[i].name;
      song.checked = i == current_song;
      song.separator_after = i + 1 == end;
      menu.children.add(song);
    }
  }
  // The setlists found, the one in use (wherever it lies) among them, and none.
  std::vector<std::u16string> files = metronome::list_setlists();
  // A setlist opened from elsewhere goes first, so the file in use has a checked entry even when
  // the search doesn't find it.
  if (!setlist_file.empty() && std::find(files.begin(), files.end(), setlist_file) == files.end())
    files.insert(files.begin(), setlist_file);
  for (const std::u16string& path : files) {
    MenuEntry file;
    // The name holds the whole path, so two files with the same base name in different folders
    // remain distinct entries.
    file.name = u"Setlist_" + path;
    file.text = metronome::settings::base_name(path);
    file.checked = path == setlist_file;
    menu.children.add(file);
  }
  MenuEntry none;
  none.name = u"SetlistNone";
  none.text = properties->translate(std::u16string(texts::kSetlistNone));
  none.checked = setlist_file.empty();
  menu.children.add(none);
  entry.children.add(menu);
}
