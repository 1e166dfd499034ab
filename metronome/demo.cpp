/*
 * Runs a metronome sound chain behind a single window that shows device facts, input and a
 * blinking dot. demo_main builds the chain and lends the player to g_demo, then run_window pumps
 * messages until the window is destroyed. proc changes g_demo and invalidates the window, and
 * paint draws purely from that state. The dot follows a window timer, not the audio stream.
 */
#include "metronome/demo.h"

#include "audio/file_reader_wav.h"
#include "audio/level_meter.h"
#include "audio/player_pcm.h"
#include "metronome/beat_engine.h"
#include "metronome/click.h"

#include <cstdio>
#include <string>
#include <vector>

#include "metronome/demo_gallery.h"
#include "platform/core/text.h"
#include "platform/raster/dc_basic.h"
#include "platform/ui/device.h"
#include "platform/ui/messages.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"
#include "skin/device.h"

namespace {

using namespace platform;

constexpr std::uint64_t kCommandPlay = 1;
constexpr std::uint64_t kCommandMenu = 2;
constexpr std::uint64_t kCommandAbout = 10;
constexpr std::uint64_t kCommandRotate = 11;
constexpr std::uint64_t kCommandExit = 12;
constexpr std::uint64_t kCommandGallery = 13;
constexpr std::uint64_t kBeatTimer = 1;
// One beat at the 120 BPM set in demo_main: 60000 / 120 = 500 ms.
constexpr std::uint32_t kBeatMs = 500;

struct Demo {
  // Borrowed from demo_main's stack and null outside its run, so check it before use.
  audio::PlayerPCM* player = nullptr;
  bool playing = false;
  std::u16string last_key = u"-";
  // The latest 16 taps at most, oldest first, in the coordinates paint draws with.
  std::vector<Point> taps;
  int holds = 0;
  int beats = 0;
  int keys = 0;
  bool gallery = false;  // the drawing gallery instead of the device facts
};
Demo g_demo;

std::u16string u(const std::string& s) {
  return utf8_to_utf16(s);
}

// Fits the window to the current work area; needed after creation and again whenever that area
// changes.
void place(WindowHandle w) {
  Point origin;
  Size size;
  zazaviz::work_area(origin, size, true);
  move_window(w, Rect::from_size(origin.x, origin.y, size.width, size.height));
}

void paint(WindowHandle w) {
  PaintInfo info;
  // Once begin_paint has succeeded, every way out must call end_paint, including the early return
  // for the gallery.
  if (!begin_paint(w, info)) return;
  Size sz = client_size(w);
  BasicDC dc(*info.surface, info.area);
  if (g_demo.gallery) {
    draw_gallery(dc, Rect{0, 0, sz.width, sz.height});
    end_paint(w, info);
    return;
  }
  dc.fill_rect(Rect{0, 0, sz.width, sz.height}, 0xF4F1E6);
  dc.frame_rect(Rect{0, 0, sz.width, sz.height}, 0x3050A0);
  dc.frame_rect(Rect{1, 1, sz.width - 1, sz.height - 1}, 0x3050A0);
  // Text height follows the window: 320 pixels high gives 16, so lines start at y = 6, 26, 46;
  // below 200 it stays at 10.
  int th = std::max(10, sz.height / 20);
  int y = 6;
  Rect wr = window_rect(w);
  auto line = [&](const std::u16string& text, std::uint32_t color = 0x202020) {
    dc.draw_text(8, y, text, color, th);
    y += th + 4;
  };
  line(u(zazaviz::is_smartphone() ? "Keypad smartphone" : "Pocket computer"), 0x3050A0);
  line(u("Work area " + std::to_string(sz.width) + "x" + std::to_string(sz.height) + " at (" +
         std::to_string(wr.left) + "," + std::to_string(wr.top) + ")"));
  line(u(g_demo.playing ? "Playing 4/4 at 120 BPM" : "Stopped"));
  line(u"Last key: " + g_demo.last_key);
  line(u("Keys: " + std::to_string(g_demo.keys) + "  taps: " + std::to_string(g_demo.taps.size()) +
         "  holds: " + std::to_string(g_demo.holds)));
  // The beat: a dot that is full on even beats.
  int r = std::max(6, th);
  // Keeps 8 pixels free to the right and below: in a 240 x 320 client area r is 16 and the
  // 32-pixel square starts at (200, 280).
  Rect dot = Rect::from_size(sz.width - 2 * r - 8, sz.height - 2 * r - 8, 2 * r, 2 * r);
  dc.fill_rect(dot, g_demo.beats % 2 == 0 ? 0xC03020 : 0xF4F1E6);
  dc.frame_rect(dot, 0xC03020);
  // Each tap becomes a cross 9 pixels wide and high, centred on the point.
  for (const Point& p : g_demo.taps) {
    dc.fill_rect(Rect::from_size(p.x - 4, p.y, 9, 1), 0x208020);
    dc.fill_rect(Rect::from_size(p.x, p.y - 4, 1, 9), 0x208020);
  }
  end_paint(w, info);
}

std::string key_name(std::uint64_t k) {
  // Letter and digit keys carry their ASCII codes, so the code itself is the name.
  if ((k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9')) return std::string(1, static_cast<char>(k));
  switch (k) {
    case key::kLeft:
      return "LEFT";
    case key::kRight:
      return "RIGHT";
    case key::kUp:
      return "UP";
    case key::kDown:
      return "DOWN";
    case key::kReturn:
      return "RETURN";
    case key::kEscape:
      return "ESCAPE";
    case key::kBackspace:
      return "BACK";
    case key::kTab:
      return "TAB";
    case key::kSpace:
      return "SPACE";
    case key::kSoft1:
      return "SOFT1";
    case key::kSoft2:
      return "SOFT2";
    case key::kF3:
      return "F3";
    case key::kF4:
      return "F4";
    case key::kShift:
      return "SHIFT";
    case key::kControl:
      return "CONTROL";
    case key::kAlt:
      return "ALT";
    default:
      return "0x" + std::to_string(k);
  }
}

// Handles all window messages on the thread that runs the loop. Soft keys and menu picks both
// arrive as kCommand, so an action has one branch however it was chosen.
std::int64_t proc(WindowHandle w, std::uint32_t id, std::uint64_t wparam, std::int64_t lparam) {
  switch (id) {
    case msg::kCreate:
      set_timer(w, kBeatTimer, kBeatMs);
      shell::set_soft_keys(w, shell::SoftKeys{u"Stop", u"Menu", kCommandPlay, kCommandMenu});
      return 0;
    case msg::kPaint:
      paint(w);
      return 0;
    case msg::kTimer:
      // Counts timer ticks: the parity drives the dot, and every 20th tick, about 10 s apart,
      // resets the idle timer.
      ++g_demo.beats;
      // The idle reset, as the metronome does while it plays.
      if (g_demo.beats % 20 == 0) shell::reset_idle_timer();
      invalidate_rect(w);
      return 0;
    case msg::kKeyDown:
    case msg::kSysKeyDown:
      ++g_demo.keys;
      g_demo.last_key = u(key_name(wparam));
      if (wparam == 'G') g_demo.gallery = !g_demo.gallery;  // the drawing gallery, by key too
      std::printf("key %s\n", key_name(wparam).c_str());
      std::fflush(stdout);
      invalidate_rect(w);
      return 0;
    case msg::kPointerDown: {
      Point p = unpack_point(lparam);
      // Decided before anything is recorded, so one press counts either as a hold or as a tap.
      bool held = recognize_hold_gesture(w, p);
      if (held) {
        ++g_demo.holds;
      } else {
        g_demo.taps.push_back(p);
        // The 17th tap pushes out the oldest, which bounds both the list and the crosses to draw.
        if (g_demo.taps.size() > 16) g_demo.taps.erase(g_demo.taps.begin());
      }
      std::printf("%s %d %d\n", held ? "hold" : "tap", p.x, p.y);
      std::fflush(stdout);
      invalidate_rect(w);
      return 0;
    }
    case msg::kCommand:
      if (wparam == kCommandMenu) {
        std::vector<shell::MenuItem> items(4);
        items[0].text = u"About";
        items[0].command = kCommandAbout;
        // The label names the view the command switches to, not the one showing.
        items[1].text = g_demo.gallery ? u"Device facts" : u"Drawing gallery";
        items[1].command = kCommandGallery;
        items[2].text = u"Rotate";
        items[2].command = kCommandRotate;
        items[2].separator_after = true;
        items[3].text = u"Exit";
        items[3].command = kCommandExit;
        Rect wa = work_area_rect();
        std::uint64_t chosen = shell::track_popup_menu(w, items, Point{wa.right, wa.bottom + 1},
                                                       shell::MenuCorner::kBottomRight);
        // 0 means nothing was picked. A pick is posted, so its branch runs from the message loop
        // after this call has returned.
        if (chosen != 0) post_message(w, msg::kCommand, chosen);
      } else if (wparam == kCommandAbout) {
        shell::message_box(w, u"About", u"The emulated device works.");
      } else if (wparam == kCommandGallery) {
        g_demo.gallery = !g_demo.gallery;
        invalidate_rect(w);
      } else if (wparam == kCommandRotate) {
        rotate_screen();
      } else if (wparam == kCommandExit) {
        // kClose has no case here and goes to default_window_proc; the loop ends only once
        // kDestroy posts the quit message.
        send_message(w, msg::kClose);
      } else if (wparam == kCommandPlay && g_demo.player) {
        g_demo.playing = !g_demo.playing;
        if (g_demo.playing) {
          g_demo.player->play();
        } else {
          g_demo.player->pause();
        }
        // The soft key is set again after each toggle so that its label names what the next press
        // does.
        shell::set_soft_keys(w, shell::SoftKeys{g_demo.playing ? u"Stop" : u"Play", u"Menu",
                                                kCommandPlay, kCommandMenu});
        invalidate_rect(w);
      }
      return 0;
    case msg::kSettingChange:
      // The work area can change while the window is open, and the window has to follow it.
      if (wparam == kSettingWorkArea) place(w);
      return 0;
    case msg::kDestroy:
      // This 0 comes back as the quit message's wparam and becomes the result of run_window.
      post_quit_message(0);
      return 0;
    default:
      return default_window_proc(w, id, wparam, lparam);
  }
}

// Declared ahead because demo_main calls it; the definition follows in the second unnamed
// namespace.
int run_window(const void* instance);

// A click from its WAV file next to the program; silence when it cannot be read.
audio::PCMData load_click(const std::u16string& name) {
  audio::FileReaderWAVPCM reader(u"%app_path%/" + name);
  if (!reader.is_open()) {
    std::fprintf(stderr, "demo: %s is missing next to the program; that click is silent\n",
                 utf16_to_utf8(name).c_str());
    // A missing file costs only its own sound: the engine still gets a full-length click and the
    // beat runs on.
    return silent_click();
  }
  return fill_click(&reader);
}

}  // namespace

int demo_main(const void* instance, const std::u16string&) {
  // The click chain: beat engine -> level meter -> player, 4/4 at 120 BPM.
  BeatEngine engine;
  // The clicks go in before the engine is attached, as they take effect at once; the engine
  // derives the subdivision click from the second one.
  engine.set_clicks(load_click(u"ding.wav"), load_click(u"chpok.wav"));
  // The words are written under the engine's lock because get_data reads them on the player's
  // thread.
  engine.with_lock([](BeatEngine::Words words) {
    words.tempo = 120;
    words.pattern = 3;
    return 0;
  });
  audio::LevelMeter meter;
  audio::PlayerPCM player;
  engine.attach(&meter);
  meter.attach(&player);
  // Set before the window exists, since proc reaches the player only through this pointer.
  g_demo.player = &player;
  g_demo.playing = player.play();
  int status = run_window(instance);
  // Taken back before the local player is destroyed. The player is then paused before the links
  // are undone, starting at the player's end, so the chain is not pulled while it comes apart.
  g_demo.player = nullptr;
  player.pause();
  meter.attach(nullptr);
  engine.attach(nullptr);
  return status;
}

namespace {

// Returns 1 when the window cannot be created; demo_main still takes the chain down afterwards.
int run_window(const void* instance) {
  register_class(WindowClass{u"MetronomeDemo", proc, kClassDoubleClicks, instance});
  CreateParams p;
  p.class_name = u"MetronomeDemo";
  p.title = u"Metronome demo";
  p.style = kStyleVisible | kStyleSystemMenu;
  p.instance = instance;
  WindowHandle w = create_window(p);
  if (!w) return 1;
  place(w);
  Message m;
  // get_message gives false for the quit message but still fills `m`, whose wparam is the exit
  // status.
  while (get_message(m)) {
    translate_message(m);
    dispatch_message(m);
  }
  return static_cast<int>(m.wparam);
}

}  // namespace
