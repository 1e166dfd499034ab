// The About dialog on a keypad phone: the logo shows, its link never does.
#include <gtest/gtest.h>

#include "tests/dialogs/about_fixture.h"

namespace {

TEST(AboutPhone, TheLogoShowsWithoutItsLink) {
  about_test::Session session({.smartphone = true, .screen = {240, 320}});
  session.write_logo("Orvek_LOGO_S", 20, 10);
  dialogs::FormAbout about(nullptr, session.kit.properties(), u"About", u"Metronome v 1.0");
  EXPECT_TRUE(about.controls.logo.visible);
  EXPECT_FALSE(about.controls.logo_button.visible);
}

}  // namespace
