/*
 * Carries the stored settings into the main form before its player starts, and back out once the
 * form has closed. Skin and language are set on the Properties object first, because the form is
 * built from it. Tempo, pattern and volume follow through the form's setters, and the final values
 * are read from the form while it still exists.
 */
#include "metronome/app/entry.h"

#include <cstdint>
#include <memory>

#include "controls/stock_controls.h"
#include "foundation/os/application.h"
#include "foundation/os/log.h"
#include "menus/menu_bars.h"
#include "metronome/app/form_main.h"
#include "metronome/app/skin_choice.h"
#include "metronome/engine/settings.h"
#include "platform/link/link_session.h"
#include "platform/ui/resources.h"
#include "skin/properties.h"

namespace {

// The program's own strings, logged at every start: diagnostics only, empty when missing.
void log_resource_strings(const void* instance) {
  constexpr std::size_t buffer_chars = 4096;  // what the text buffer holds, terminator included
  for (std::uint32_t id : {1001u, 1002u, 2010u, 42101u}) {
    std::u16string text = platform::load_string_resource(instance, id);
    // A text of 4096 units or more is cut to 4095, so 5000 become 4095, while one of 4095 passes
    // whole.
    if (text.size() >= buffer_chars) text.resize(buffer_chars - 1);
    os::get_log() << static_cast<unsigned>(id) << u"=" << text << u"\n";
  }
}

}  // namespace

int metronome_main(const void* instance, const std::u16string& command_line) {
  namespace settings = metronome::settings;
  auto application = std::make_unique<os::Application>(instance);
  settings::switch_log_on();
  log_resource_strings(instance);
  // When this returns true, the whole block is skipped: no form is made and no settings are saved.
  if (!application->show_running_instance(command_line, u"Zumbrakel")) {
    zazaviz::register_stock_controls();
    zazaviz::install_menu_managers();
    auto properties = std::make_unique<zazaviz::Properties>();
    const settings::SkinChoice choice = settings::read_skin_choice();
    zazaviz::select_skin(*properties, choice.skin);
    zazaviz::select_language(*properties, choice.language);
    const settings::SoundSettings sound = settings::read_sound_settings();
    auto form = std::make_unique<FormMainMetronome>(*properties, sound);
    application->release_startup_lock();
    const settings::PlaySettings play = settings::read_play_settings();
    form->set_tempo(play.tempo);
    form->set_pattern(play.pattern);
    form->set_volume(play.volume);
    form->pcm_player().set_latency_offset_ms(settings::read_latency_ms());
    form->begin_playing();
    // After the stored tempo, so that joining takes the session's tempo instead of sending ours.
    if (settings::read_link() || platform::link_requested()) form->join_link(true);
    form->do_modal();
    // The saves read the form and the skin paths, so they must stay ahead of both resets below.
    settings::save_settings(form->current_tempo(), form->current_pattern(),
                            form->pcm_player().volume(), properties->skin_path(),
                            properties->language_path());
    settings::save_sound_settings(form->current_sound(), form->subdivision());
    settings::save_link(form->link_joined());
    settings::save_practice(form->practice_settings());
    form->save_practice_time();
    // Users go before what they use: the form refers to the Properties object, and its practice
    // notice was made with the application's scheduler.
    form.reset();
    properties.reset();
  }
  application.reset();
  return 0;
}
