// The About dialog on a pocket computer: the product text, the distributor and its logo choice,
// the links and the OK button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/shell.h"
#include "tests/dialogs/about_fixture.h"

namespace {

using about_test::Session;
using dialogs::FormAbout;

// Gives the point in the same coordinates as the control's position, which is what kit.tap() is
// handed along with the form. In kSkin's units, btnOrvek at 100, 30 with size 40 x 20 gives 120,
// 40.
zazaviz::Point centre(const zazaviz::Control& c) {
  return {c.position.x + c.size.width / 2, c.position.y + c.size.height / 2};
}

// Session is a base and the form a member, so the order of destruction holds by itself: the shell
// is reset, then the form goes, and only then the control kinds and the kit whose properties the
// form was given.
class About : public ::testing::Test, protected Session {
 protected:
  ~About() override { platform::shell::reset_shell(); }
  FormAbout& open() {
    // The new form is built before the assignment destroys an older one, so a test that calls
    // open() twice has to reset the form in between.
    form = std::make_unique<FormAbout>(nullptr, kit.properties(), u"About", u"Metronome v 1.0");
    kit.activate(*form);
    return *form;
  }
  std::unique_ptr<FormAbout> form;
};

// Without portal.txt the distributor falls back to Orvek. The link to Orvek does not depend on a
// logo file, so it stays visible while the logo and its link are both hidden.
TEST_F(About, ShowsTheProductTextAndWithoutLogoFilesNeitherLogoNorLink) {
  FormAbout& about = open();
  EXPECT_EQ(about.controls.product.text, u"Metronome v 1.0");
  EXPECT_EQ(about.controls.portal, u"Orvek");  // no portal.txt
  EXPECT_FALSE(about.controls.logo.visible);
  EXPECT_FALSE(about.controls.logo_button.visible);
  EXPECT_TRUE(about.controls.orvek_button.visible);
  EXPECT_EQ(about.menu_main, &about.main_menu);
}

// Only the medium logo is measured against the frame, and one pixel over in either direction rules
// it out: 41 x 10 and 20 x 21 both give way to the small one. The small logo is taken at any size,
// even 80 x 40. A medium one that is too large with no small one beside it leaves nothing to show.
TEST_F(About, TheMediumLogoWhenItFitsTheFrameOtherwiseTheSmallOne) {
  struct Case {
    const char* what;
    int small_w, small_h;  // 0: no file
    int medium_w, medium_h;
    int shown_w;  // 0: hidden
  };
  // "frmLOGO" is 40 x 20.
  for (const Case& c :
       {Case{"medium fits exactly", 30, 10, 40, 20, 40},
        Case{"medium too wide", 30, 10, 41, 10, 30}, Case{"medium too tall", 30, 10, 20, 21, 30},
        Case{"only a medium that fits", 0, 0, 36, 18, 36},
        Case{"only a medium too large", 0, 0, 60, 30, 0},
        Case{"only a small one, even too large", 80, 40, 0, 0, 80}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(app());
    std::filesystem::create_directory(app());
    // Fresh names per case: the picture cache keeps what it loaded.
    static int round = 0;
    const std::string portal = "P" + std::to_string(++round);
    write_text(app() + "portal.txt", "Portal " + portal + "\n");
    if (c.small_w) write_logo(portal + "_LOGO_S", c.small_w, c.small_h);
    if (c.medium_w) write_logo(portal + "_LOGO_M", c.medium_w, c.medium_h);
    FormAbout& about = open();
    EXPECT_EQ(about.controls.portal, std::u16string(portal.begin(), portal.end()));
    EXPECT_EQ(about.controls.logo.visible, c.shown_w != 0);
    EXPECT_EQ(about.controls.logo_button.visible, c.shown_w != 0);
    if (c.shown_w) {
      EXPECT_EQ(about.controls.logo.picture.size().width, c.shown_w);
    }
    // Ends this form before the next round empties the program's folder and opens another.
    form.reset();
  }
}

// The portal's name is the first part of the language keys: "Portal Acme" leads to Acme_LOGO_S for
// the bitmap's name and Acme_LOGO_URL for the logo's address. The comment line in portal.txt is
// passed over.
TEST_F(About, TheLanguageNamesTheLogoFilesAndTheAddresses) {
  write_text(app() + "portal.txt", "// the distributor\nPortal Acme\n");
  write_logo("acme-small", 20, 10);
  use_language(
      "Acme_LOGO_S acme-small\nAcme_LOGO_URL https://acme.example/m\n"
      "Orvek_URL https://orvek.example/\n");
  FormAbout& about = open();
  ASSERT_TRUE(about.controls.logo.visible);
  EXPECT_EQ(about.controls.logo.picture.size().width, 20);
  // The logo and its button cover the same rectangle in kSkin, so this tap also shows that the
  // button receives it. The records below follow the order of the taps.
  kit.tap(about, centre(about.controls.logo_button));
  kit.tap(about, centre(about.controls.orvek_button));
  EXPECT_EQ(platform::shell::opened_url_records(),
            (std::vector<std::u16string>{u"https://acme.example/m", u"https://orvek.example/"}));
  EXPECT_TRUE(platform::is_visible(about.window_handle()));
}

TEST_F(About, ALinkWithoutAnAddressOpensNothingAndOkCloses) {
  FormAbout& about = open();
  kit.tap(about, centre(about.controls.orvek_button));
  EXPECT_TRUE(platform::shell::opened_url_records().empty());
  zazaviz::Control* ok = about.find_control(u"btnOk");
  ASSERT_NE(ok, nullptr);
  kit.tap(about, centre(*ok));
  EXPECT_FALSE(platform::is_visible(about.window_handle()));
}

// An address no program opens ("-" would read as an option, as a missing opener fails too) is
// said in the language's words and logged; the dialog stays.
TEST_F(About, AnAddressThatCannotBeOpenedIsSaid) {
  use_language("Orvek_URL -orvek\nNoBrowser Kein Browser.\n");
  FormAbout& about = open();
  const std::size_t before = kit.message_boxes().size();
  kit.tap(about, centre(about.controls.orvek_button));
  const auto boxes = kit.message_boxes();
  ASSERT_EQ(boxes.size(), before + 1);
  EXPECT_EQ(boxes.back().text, u"Kein Browser.\n-orvek");
  EXPECT_NE(kit.log().find(u"FormAbout: cannot open -orvek\n"), std::u16string::npos);
  EXPECT_TRUE(platform::is_visible(about.window_handle()));
}

TEST_F(About, EscapeClosesItAsOkDoes) {
  FormAbout& about = open();
  kit.key(platform::key::kEscape);
  EXPECT_FALSE(platform::is_visible(about.window_handle()));
}

// The same open form must change its logo from 20 to 30 pixels wide, without a second open(). The
// product text came through the constructor and has to survive the reload.
TEST_F(About, ALanguageLoadedWhileItIsOpenChoosesTheLogoAgain) {
  write_logo("Orvek_LOGO_S", 20, 10);
  write_logo("other", 30, 10);
  FormAbout& about = open();
  EXPECT_EQ(about.controls.logo.picture.size().width, 20);
  use_language("Orvek_LOGO_S other\n");
  EXPECT_EQ(about.controls.logo.picture.size().width, 30);
  EXPECT_EQ(about.controls.product.text, u"Metronome v 1.0");
}

}  // namespace
