// Forms on a keypad phone (the device kind is fixed per process, hence a test program of its own).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/window.h"
#include "skin/form.h"
#include "skin/keys.h"
#include "tests/skin/form_fixture.h"
#include "tests/support/form_kit.h"

namespace zazaviz {
namespace {

using formtest::Recorder;
using ::testing::ElementsAre;

// The two sizes of Main differ in height alone, 150 against 170, so a test can tell which one was
// used.
const char* const kSkin = R"(application "Viruvuror_1.0"
size 176 220
form Main
  point Size 176 150
  point SizeNoButtons 176 170
  control Pad Test.Recorder
    point Position 10 10
    point Size 50 50
form Small
  point Size 50 40
)";

class FormPhoneTest : public ::testing::Test {
 protected:
  // The skin is loaded in the constructor body, when both members exist and the Recorder kind is
  // already registered. On the way out the kind table is cleared before the kit goes.
  FormPhoneTest() : kit({.smartphone = true, .screen = {176, 220}}) { kit.load_skin(kSkin); }

  form_kit::FormKit kit;
  formtest::RecorderKind kind;
};

TEST_F(FormPhoneTest, DesignSizeComesFromSizeNoButtons) {
  Form form(nullptr, kit.properties(), u"Main");
  EXPECT_EQ(form.design_size, (Size{176, 170}));
  // The system menu style is absent here, while the same form code on a pocket computer sets it.
  EXPECT_FALSE(platform::window_style(form.window_handle()) & platform::kStyleSystemMenu);
}

TEST_F(FormPhoneTest, AKeyArrivesAsKeyDownThenAsText) {
  Form form(nullptr, kit.properties(), u"Main");
  kit.pump();
  auto* pad = formtest::find(form, u"Pad");
  form.set_focused_control(pad);
  // Drops the focus event, so that the lists below hold key events only.
  pad->take();
  kit.key('Q');
  // Letters count from 20 for A, so Q is 20 + 16 = 36. The text comes after key-down here; a
  // pocket computer delivers it first.
  EXPECT_THAT(pad->take(), ElementsAre("key-down 36", "text q", "key-up 36"));
  kit.key(platform::key::kReturn);  // no character from 0x20 on
  EXPECT_THAT(pad->take(), ElementsAre("key-down 9", "key-up 9"));
  kit.send(form, kMessageKeyChar, 'X', 'x');  // a pocket computer's message
  EXPECT_THAT(pad->take(), ElementsAre());
}

TEST_F(FormPhoneTest, ActivationAsksTheFocusedControl) {
  Form form(nullptr, kit.properties(), u"Main");
  kit.pump();
  auto* pad = formtest::find(form, u"Pad");
  form.set_focused_control(pad);
  pad->take();
  // Activation is passed to the focused control as a question, and the message itself is answered
  // with 0.
  EXPECT_EQ(kit.send(form, platform::msg::kActivate, 1), 0);
  EXPECT_THAT(pad->take(), ElementsAre("window-activated"));
  EXPECT_FALSE(form.active);  // phones activate the container in do_modal only
  pad->places_focus = true;
  kit.send(form, platform::msg::kActivate, 1);
  kit.send(form, platform::msg::kActivate, 0);
  // One event for two messages: the deactivation is not passed to the control.
  EXPECT_THAT(pad->take(), ElementsAre("window-activated"));
}

// The log tells windows of this program from others by the parent of the other window. The child
// is owned by the form, so par is the form's handle and the text says "from us". The stranger has
// no owner, so par is 0 and it counts as another application although this process made it.
TEST_F(FormPhoneTest, FocusChangesAreLogged) {
  Form form(nullptr, kit.properties(), u"Main");
  Form child(&form, kit.properties(), u"Small");
  Form stranger(nullptr, kit.properties(), u"Small");
  kit.pump();
  const auto w = form.window_handle(), c = child.window_handle(), s = stranger.window_handle();
  auto n = [](platform::WindowHandle h) { return std::to_string(h); };
  // The expected text is built from narrow strings and widened here; it is ASCII, so a copy of the
  // characters is enough.
  auto u = [](const std::string& t) { return std::u16string(t.begin(), t.end()); };
  kit.send(form, platform::msg::kSetFocus, c);
  kit.send(form, platform::msg::kKillFocus, s);
  const std::u16string log = kit.log();
  EXPECT_NE(log.find(u("WM_SETFOCUS hwnd=" + n(w) + " old_hwnd=" + n(c) + " par=" + n(w) +
                       "\nWM_SETFOCUS from us\n")),
            std::u16string::npos);
  EXPECT_NE(log.find(u("WM_KILLFOCUS hwnd=" + n(w) + " new_hwnd=" + n(s) +
                       " par=0\nWM_KILLFOCUS to another app\n")),
            std::u16string::npos);
}

}  // namespace
}  // namespace zazaviz
