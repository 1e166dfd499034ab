#include "platform/hosts/host_sdl.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/core/clock.h"
#include "platform/hosts/framebuffer.h"
#include "platform/raster/raster.h"
#include "platform/ui/device.h"
#include "platform/ui/messages.h"

namespace platform {
namespace {

std::uint32_t map_key(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<std::uint32_t>('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<std::uint32_t>('0' + (k - SDLK_0));
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<std::uint32_t>('1' + (k - SDLK_KP_1));
  switch (k) {
    case SDLK_KP_0:
      return '0';
    case SDLK_LEFT:
      return key::kLeft;
    case SDLK_RIGHT:
      return key::kRight;
    case SDLK_UP:
      return key::kUp;
    case SDLK_DOWN:
      return key::kDown;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return key::kReturn;
    case SDLK_ESCAPE:
      return key::kEscape;
    case SDLK_BACKSPACE:
      return key::kBackspace;
    case SDLK_TAB:
      return key::kTab;
    case SDLK_SPACE:
      return key::kSpace;
    case SDLK_PLUS:
    case SDLK_EQUALS:  // the key that carries "+" on most layouts
    case SDLK_KP_PLUS:
      return key::kPlus;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      return key::kMinus;
    case SDLK_F1:
      return key::kSoft1;
    case SDLK_F2:
      return key::kSoft2;
    case SDLK_F3:
      return key::kF3;
    case SDLK_F4:
      return key::kF4;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return key::kShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return key::kControl;
    case SDLK_LALT:
    case SDLK_RALT:
      return key::kAlt;
    case SDLK_DELETE:
      return key::kDelete;
    case SDLK_INSERT:
      return key::kInsert;
    case SDLK_HOME:
      return key::kHome;
    case SDLK_END:
      return key::kEnd;
    case SDLK_PAGEDOWN:
      return key::kPageDown;
    case SDLK_PAGEUP:
      return key::kPageUp;
    case SDLK_APPLICATION:
      return key::kApps;
    default:
      return 0;
  }
}

}  // namespace

int sdl_system_cursor(CursorKind k) {
  switch (k) {
    case CursorKind::kWait:
      return SDL_SYSTEM_CURSOR_WAIT;
    case CursorKind::kHand:
      return SDL_SYSTEM_CURSOR_HAND;
    case CursorKind::kIBeam:
      return SDL_SYSTEM_CURSOR_IBEAM;
    case CursorKind::kCross:
      return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case CursorKind::kNo:
      return SDL_SYSTEM_CURSOR_NO;
    case CursorKind::kSizeNESW:
      return SDL_SYSTEM_CURSOR_SIZENESW;
    case CursorKind::kSizeNS:
      return SDL_SYSTEM_CURSOR_SIZENS;
    case CursorKind::kSizeNWSE:
      return SDL_SYSTEM_CURSOR_SIZENWSE;
    case CursorKind::kSizeWE:
      return SDL_SYSTEM_CURSOR_SIZEWE;
    case CursorKind::kSizeAll:
      return SDL_SYSTEM_CURSOR_SIZEALL;
    case CursorKind::kAppStarting:
      return SDL_SYSTEM_CURSOR_WAITARROW;
    default:
      return SDL_SYSTEM_CURSOR_ARROW;
  }
}

bool sdl_driver_shows_windows(const char* driver) {
  if (!driver) return false;
  for (const char* hidden : {"offscreen", "dummy", "evdev"}) {
    if (SDL_strcasecmp(driver, hidden) == 0) return false;
  }
  return true;
}

int fit_zoom(int zoom, Size screen, Size desktop) {
  if (desktop.width <= 0 || desktop.height <= 0 || screen.width <= 0 || screen.height <= 0) {
    return std::max(1, zoom);
  }
  // Leave room for the desktop's own panels and the window frame.
  int fits = std::max(
      1, std::min((desktop.width - 64) / screen.width, (desktop.height - 128) / screen.height));
  return zoom <= 0 ? fits : std::min(zoom, fits);
}

namespace {

class SdlHost : public Host {
 public:
  ~SdlHost() override {
    for (auto& [kind, c] : cursors_) SDL_FreeCursor(c);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (wake_fd_ >= 0) ::close(wake_fd_);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool open(int zoom, std::string& error) {
    // The window's own framebuffer (shared memory with the X server), not a texture of a 3D
    // renderer behind it: the screen is composed already, and a renderer would map the whole GL
    // stack for a few 2D copies. The environment variable still wins, for a user who wants it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = SDL_GetError();
      return false;
    }
    video_ = true;
    // Without a display SDL falls back to drivers that show nothing: the program would run in a
    // window nobody can see or close.
    if (!sdl_driver_shows_windows(SDL_GetCurrentVideoDriver())) {
      error = "no display";
      return false;
    }
    Size s = screen_size();
    SDL_DisplayMode mode;
    Size desktop;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) desktop = Size{mode.w, mode.h};
    zoom_ = fit_zoom(zoom, s, desktop);
    if (zoom > zoom_) {
      std::fprintf(stderr, "metronome: --zoom=%d does not fit the %dx%d desktop; using --zoom=%d\n",
                   zoom, desktop.width, desktop.height, zoom_);
    }
    window_ = SDL_CreateWindow("Metronome", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               s.width * zoom_, s.height * zoom_, 0);
    if (!window_) {
      error = SDL_GetError();
      return false;
    }
    // Video drivers without a framebuffer of their own (Wayland) only have the renderer.
    if (!SDL_GetWindowSurface(window_)) {
      renderer_ = SDL_CreateRenderer(window_, -1, 0);
      if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
      if (!renderer_) {
        error = SDL_GetError();
        return false;
      }
    }
    wake_event_ = SDL_RegisterEvents(1);
    // On X11 the wait is ours: a poll of the display's connection and of a wake-up counter.
    // SDL's own wait pumps the display three times around each sleep (flushes and reads of the
    // connection, a dozen system calls), and another thread's wake-up costs a round trip through
    // the X server.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
      wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      if (wake_fd_ >= 0) display_fd_ = ConnectionNumber(info.info.x11.display);
    }
    return true;
  }

  void block(std::int64_t deadline_us) override {
    int timeout = -1;
    if (deadline_us >= 0) {
      timeout = static_cast<int>(
          std::clamp<std::int64_t>((deadline_us - now_us() + 999) / 1000, 0, 1 << 30));
    }
    if (display_fd_ < 0) {
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, timeout) == 1) {
        handle(e);
        handle_queued();  // the wait has pumped already
      }
      return;
    }
    // One pump first: it sends what is still buffered for the display and takes the events the
    // display library has read already (the socket no longer shows those).
    SDL_PumpEvents();
    if (handle_queued()) return;
    pollfd fds[2] = {{display_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    if (::poll(fds, 2, timeout) == 0) return;
    if (fds[1].revents & POLLIN) {
      std::uint64_t count;
      const ssize_t got = ::read(wake_fd_, &count, sizeof count);  // resets the counter
      static_cast<void>(got);
    }
    // A signal (poll failing with EINTR) may have left SDL a quit to turn into an event.
    if (fds[0].revents != 0 || !(fds[1].revents & POLLIN)) SDL_PumpEvents();
    handle_queued();
  }

  void wake() override {
    if (wake_fd_ >= 0) {
      const std::uint64_t one = 1;
      // Fails only when the counter is full, and then the wait ends anyway.
      const ssize_t written = ::write(wake_fd_, &one, sizeof one);
      static_cast<void>(written);
      return;
    }
    SDL_Event e{};
    e.type = wake_event_;
    SDL_PushEvent(&e);
  }

  void present(const Bitmap& screen, const Rect& area) override {
    std::vector<Rect> changed;
    if (screen.width() != shown_.width() || screen.height() != shown_.height()) {
      SDL_SetWindowSize(window_, screen.width() * zoom_, screen.height() * zoom_);
      surface_ = nullptr;  // SDL makes a new one at the new size
      changed = changed_rects(shown_, screen);
      shown_ = screen;
    } else {
      // Only the area can differ from what is shown, so only it is compared and kept.
      changed = changed_rects(shown_, screen, area);
      for (const Rect& r : changed)
        blit(shown_, r, r.left, r.top, r.width(), r.height(), screen, r.left, r.top, Rop::kCopy);
    }
    if (changed.empty()) return;  // a frame with nothing new is not shown
    if (renderer_) {
      present_texture();
    } else {
      present_rects(changed);
    }
  }

  void set_cursor(CursorKind kind) override {
    if (kind == CursorKind::kHidden) {
      SDL_ShowCursor(SDL_DISABLE);
      return;
    }
    SDL_ShowCursor(SDL_ENABLE);
    SDL_Cursor*& c = cursors_[kind];
    if (!c) c = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(sdl_system_cursor(kind)));
    if (c) SDL_SetCursor(c);
  }

  void hold_off_idle() override { SDL_DisableScreenSaver(); }
  bool headless() const override { return false; }

 private:
  // Zooms the changed parts of the screen into the window's framebuffer and shows only those.
  // A new framebuffer (first frame, resize) gets the whole screen.
  void present_rects(std::vector<Rect> changed) {
    if (!surface_) {
      surface_ = SDL_GetWindowSurface(window_);
      if (!surface_) return;
      changed = {Rect{0, 0, shown_.width(), shown_.height()}};
    }
    const Size fb{surface_->w, surface_->h};
    const bool same_layout = surface_->format->BytesPerPixel == 4 &&
                             surface_->format->Rmask == 0xFF0000 &&
                             surface_->format->Gmask == 0xFF00 && surface_->format->Bmask == 0xFF &&
                             surface_->format->Amask == 0;
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return;
    std::vector<SDL_Rect> update;
    for (const Rect& r : changed) {
      const Rect w =
          intersect(Rect{r.left * zoom_, r.top * zoom_, r.right * zoom_, r.bottom * zoom_},
                    Rect{0, 0, fb.width, fb.height});
      if (w.empty()) continue;
      if (same_layout) {
        zoom_into(shown_, r, zoom_, static_cast<std::uint32_t*>(surface_->pixels), surface_->pitch,
                  fb);
      } else {
        // Another pixel layout: zoomed into a buffer of ours, then converted by SDL.
        scratch_.resize(static_cast<std::size_t>(fb.width) * fb.height);
        zoom_into(shown_, r, zoom_, scratch_.data(), fb.width * 4, fb);
        auto* dst = static_cast<std::uint8_t*>(surface_->pixels) +
                    static_cast<std::ptrdiff_t>(w.top) * surface_->pitch +
                    w.left * surface_->format->BytesPerPixel;
        SDL_ConvertPixels(w.width(), w.height(), SDL_PIXELFORMAT_RGB888,
                          scratch_.data() + static_cast<std::size_t>(w.top) * fb.width + w.left,
                          fb.width * 4, surface_->format->format, dst, surface_->pitch);
      }
      update.push_back(SDL_Rect{w.left, w.top, w.width(), w.height()});
    }
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    if (!update.empty()) {
      SDL_UpdateWindowSurfaceRects(window_, update.data(), static_cast<int>(update.size()));
    }
  }

  void present_texture() {
    if (!texture_ || tex_w_ != shown_.width() || tex_h_ != shown_.height()) {
      if (texture_) SDL_DestroyTexture(texture_);
      tex_w_ = shown_.width();
      tex_h_ = shown_.height();
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                   tex_w_, tex_h_);
    }
    if (!texture_) return;
    SDL_UpdateTexture(texture_, nullptr, shown_.pixels().data(), shown_.width() * 4);
    redraw();
  }

  // The window needs its pixels again (exposed, resized).
  void redraw() {
    if (shown_.empty()) return;
    if (!renderer_) {
      // The framebuffer still holds the screen unless SDL made a new one.
      if (surface_ && SDL_GetWindowSurface(window_) == surface_) {
        SDL_UpdateWindowSurface(window_);
      } else {
        surface_ = nullptr;
        present_rects({});
      }
      return;
    }
    SDL_RenderClear(renderer_);
    if (texture_) SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  // Handles the events in SDL's queue without pumping; true when there was one.
  bool handle_queued() {
    SDL_Event e;
    bool any = false;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
      handle(e);
      any = true;
    }
    return any;
  }

  Point to_screen(int x, int y) const { return Point{x / zoom_, y / zoom_}; }

  void pointer(InputEvent::Kind kind, int x, int y, bool hold = false) {
    InputEvent in;
    in.kind = kind;
    in.point = to_screen(x, y);
    in.hold = hold;
    push_input(in);
  }

  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT: {
        InputEvent in;
        in.kind = InputEvent::Kind::kQuit;
        push_input(in);
        break;
      }
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) surface_ = nullptr;
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          redraw();
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT) {
          pointer(InputEvent::Kind::kPointerDown, e.button.x, e.button.y,
                  e.button.button == SDL_BUTTON_RIGHT);
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT) {
          pointer(InputEvent::Kind::kPointerUp, e.button.x, e.button.y);
        }
        break;
      case SDL_MOUSEMOTION:
        pointer(InputEvent::Kind::kPointerMove, e.motion.x, e.motion.y);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (e.key.keysym.sym == SDLK_F9) {
          if (e.type == SDL_KEYDOWN && !e.key.repeat) {
            InputEvent in;
            in.kind = InputEvent::Kind::kRotate;
            push_input(in);
          }
          break;
        }
        std::uint32_t k = map_key(e.key.keysym.sym);
        if (k == 0) break;
        InputEvent in;
        in.kind = e.type == SDL_KEYDOWN ? InputEvent::Kind::kKeyDown : InputEvent::Kind::kKeyUp;
        in.key = k;
        push_input(in);
        break;
      }
      default:
        break;  // the wake event and everything else only end the wait
    }
  }

  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the window's framebuffer; null: to be fetched again
  Bitmap shown_;                    // the screen as last shown
  std::vector<std::uint32_t> scratch_;
  SDL_Renderer* renderer_ = nullptr;  // only where there is no framebuffer
  SDL_Texture* texture_ = nullptr;
  int tex_w_ = 0;
  int tex_h_ = 0;
  int zoom_ = 1;
  bool video_ = false;
  std::uint32_t wake_event_ = 0;  // wakes SDL's own wait (other video drivers than X11)
  int display_fd_ = -1;           // the X connection, polled by our own wait
  int wake_fd_ = -1;              // counts wake() calls for our own wait
  std::map<CursorKind, SDL_Cursor*> cursors_;
};

}  // namespace

std::unique_ptr<Host> make_sdl_host(int zoom, std::string& error) {
  auto host = std::make_unique<SdlHost>();
  if (!host->open(zoom, error)) return nullptr;
  return host;
}

}  // namespace platform
