/*
 * Fills an about form with a product text and a portal's logo, and opens web addresses from its
 * buttons. The portal's name is read once and then serves as the prefix of the translation keys
 * for the logo files and the logo's address. What apply sets does not come from the skin, so it
 * runs at construction and again after each reload.
 */
#include "dialogs/form_about.h"

#include "canvas/picture.h"
#include "foundation/os/log.h"
#include "foundation/os/path.h"
#include "platform/ui/device.h"
#include "platform/ui/shell.h"
#include "skin/device.h"
#include "skin/keys.h"
#include "skin/string_translator.h"

namespace dialogs {

namespace {
constexpr char16_t kNoBrowserText[] = u"No program to open web addresses is installed.";
}  // namespace

std::u16string read_portal(const std::u16string& path) {
  bool opened = false;
  zazaviz::StringTranslator file = zazaviz::StringTranslator::load(os::expand_path(path), &opened);
  // A file without a "Portal" entry gives kDefaultPortal.
  return file.translate(u"Portal", kDefaultPortal);
}

void load_skin_for_screen(zazaviz::Properties& properties) {
  const platform::Size s = platform::screen_size();
  // The same skin and language are loaded again; only the screen size is new.
  properties.load_skin(properties.skin_path(), properties.language_path(),
                       zazaviz::Size{s.width, s.height});
}

AboutControls::AboutControls(FormAbout& owner, const std::u16string& text)
    : form(owner),
      product(owner, u"frmProduct"),
      logo(owner, u"frmLOGO"),
      logo_button(owner, u"btnLOGO"),
      orvek_button(owner, u"btnOrvek"),
      portal(read_portal()),
      product_text(text) {
  // Comes after the initialisers because it uses the controls, `portal` and `product_text`.
  apply();
}

void AboutControls::apply() {
  product.set_text(product_text);
  const std::u16string path = os::expand_path(kLogoSkinPath);
  // At the dialogs skin's scale: the "_x2" files where the screen draws twice as large.
  const int scale = form.properties->scale();
  zazaviz::Picture small(path, form.properties->translate(portal + u"_LOGO_S"), true, scale);
  zazaviz::Picture medium(path, form.properties->translate(portal + u"_LOGO_M"), true, scale);
  const zazaviz::Size room = logo.size;
  const zazaviz::Size m = medium.size();
  // The medium logo has to fit unshrunk: in a room of 200 by 80, one of 240 by 60 gives way to the
  // small one, which is taken without a size test. If the chosen picture did not load, logo and
  // button are both hidden.
  const bool medium_fits = medium.is_loaded() && m.width <= room.width && m.height <= room.height;
  const zazaviz::Picture& chosen = medium_fits ? medium : small;
  const bool shown = chosen.is_loaded();
  logo.set_picture(shown ? chosen : zazaviz::Picture());
  logo.set_visible(shown);
  logo_button.set_visible(shown && !zazaviz::is_smartphone());
}

FormAbout::FormAbout(zazaviz::Form* parent, zazaviz::Properties& props,
                     const std::u16string& form_name, const std::u16string& product_text)
    : zazaviz::Form(parent, props, form_name),
      controls(*this, product_text),
      main_menu(*this, u"MenuMain") {}

FormAbout::~FormAbout() = default;

int FormAbout::on_click(zazaviz::Control* sender, int value) {
  if (sender) {
    if (sender->name == u"btnOk") {
      close();
      return 0;
    }
    if (sender->name == u"btnLOGO" || sender->name == u"btnOrvek") {
      const std::u16string key =
          sender->name == u"btnLOGO" ? controls.portal + u"_LOGO_URL" : u"Orvek_URL";
      // No translation, no address: the key itself is not one.
      const std::u16string url = properties->translate(key, u"");
      // An empty address does nothing. When opening fails, the message includes the address, so
      // the user can still read it; the click counts as handled in each case.
      if (!url.empty() && !platform::shell::open_url(url)) {
        os::get_log() << u"FormAbout: cannot open " << url << u"\n";
        message_box(properties->translate(u"Metronome"),
                    properties->translate(u"NoBrowser", kNoBrowserText) + u"\n" + url);
      }
      return 0;
    }
  }
  return zazaviz::Form::on_click(sender, value);
}

bool FormAbout::key_down(int key_code) {
  // On a smartphone the key goes on to the base form instead.
  if (key_code == zazaviz::kKeyEscape && !zazaviz::is_smartphone()) {
    close();
    return true;
  }
  return zazaviz::Form::key_down(key_code);
}

int FormAbout::on_command(const std::u16string& command) {
  if (command == u"#ScreenResolution#") {
    load_skin_for_screen(*properties);
    return 0;
  }
  return zazaviz::Form::on_command(command);
}

void FormAbout::reload() {
  zazaviz::Form::reload();
  // After the base reload, since apply measures the logo's room by the control's size, which the
  // skin may have changed.
  controls.apply();
}

}  // namespace dialogs
