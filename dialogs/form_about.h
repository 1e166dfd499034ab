// The About dialog: the product text, an optional distributor logo that links to the
// distributor's page, a link to the maker's page and an OK button that closes it. It draws
// itself from its own skin (kDialogsSkin, form kAboutForm), whatever the application's skin.
//
// The distributor is the "Portal" text of kPortalFile ("Orvek" without one). Its logos are the
// pictures named by the language's texts for PORTAL "_LOGO_S" and PORTAL "_LOGO_M" (the key
// itself without a translation) in the program's folder: the medium one when it fits "frmLOGO",
// else the small one, else none (then "frmLOGO" and "btnLOGO" are hidden). On a keypad phone
// "btnLOGO" is always hidden. The links open the language's PORTAL "_LOGO_URL" and "Orvek_URL"
// addresses through the shell's URL opener; a missing address opens nothing. UI thread only.
#pragma once

#include <string>

#include "controls/control_button.h"
#include "controls/control_frame.h"
#include "controls/control_picture.h"
#include "menus/menu_main.h"
#include "skin/form.h"

namespace dialogs {

inline constexpr char16_t kDialogsSkin[] = u"%app_path%/skins/dialogs/dialogs.skin";
inline constexpr char16_t kAboutForm[] = u"About";
inline constexpr char16_t kProductText[] = u"Metronome v 1.0";
inline constexpr char16_t kPortalFile[] = u"%app_path%/portal.txt";
inline constexpr char16_t kDefaultPortal[] = u"Orvek";
// The picture path the logos are loaded with: a name in the program's folder.
inline constexpr char16_t kLogoSkinPath[] = u"%app_path%/fun";

// The distributor named by the "Portal" key of the file at `path` (macros expanded), or
// kDefaultPortal when the file or the key is missing.
std::u16string read_portal(const std::u16string& path = kPortalFile);

// A dialog's answer to "#ScreenResolution#" (a rotation, a new work area): its skin again for the
// new screen, so it takes the variant that fits.
void load_skin_for_screen(zazaviz::Properties& properties);

class FormAbout;

struct AboutControls {
  // Creates the controls from the skin form of `form`, sets the product text, reads the portal
  // and chooses the logo.
  AboutControls(FormAbout& form, const std::u16string& product_text);

  FormAbout& form;
  zazaviz::ControlFrame product;        // "frmProduct"
  zazaviz::ControlPicture logo;         // "frmLOGO"
  zazaviz::ControlButton logo_button;   // "btnLOGO"
  zazaviz::ControlButton orvek_button;  // "btnOrvek"
  std::u16string portal;
  // Put back into "frmProduct" after a reload, which reads the skin's text again.
  std::u16string product_text;

  // The product text and the logo choice for the current language and screen (construction
  // and reloads).
  void apply();
};

class FormAbout : public zazaviz::Form {
 public:
  // `properties` hold the dialogs skin and the language; they outlive the form.
  FormAbout(zazaviz::Form* parent, zazaviz::Properties& properties, const std::u16string& form_name,
            const std::u16string& product_text);

  // "btnOk" closes, "btnLOGO" and "btnOrvek" open their addresses; an address that cannot be
  // opened (no program for it) is said in a message box and the log.
  int on_click(zazaviz::Control* sender, int value) override;
  // Escape closes the dialog on a pocket computer, as OK does.
  bool key_down(int key_code) override;
  // "#ScreenResolution#" (a rotation, a new work area): the dialogs skin again for the new screen,
  // so the dialog takes the variant that fits it.
  int on_command(const std::u16string& command) override;
  ~FormAbout() override;
  // Keeps the product text; a new language may name other logos.
  void reload() override;

  AboutControls controls;
  // "MenuMain": gives the dialog its menu bar (it registers as the form's menu_main).
  zazaviz::ControlMenuMain main_menu;
};

}  // namespace dialogs
