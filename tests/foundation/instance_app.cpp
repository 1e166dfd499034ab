// A small program for the single-instance tests: the first copy opens a window of the
// application's class and appends every text handed to it to a file, one line each; later copies
// hand over their command line and end with status 0. A handed-over "quit" ends the first copy.
//
//   instance_app RECEIVED_FILE [ARGS...]
#include <cstdio>
#include <string>

#include "foundation/os/application.h"
#include "platform/core/text.h"
#include "platform/ui/window.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string received = argv[1];
  std::string line;
  for (int i = 2; i < argc; ++i) line += (i > 2 ? " " : "") + std::string(argv[i]);

  os::Application app(nullptr);
  if (app.show_running_instance(platform::utf8_to_utf16(line), u"InstanceTest")) return 0;

  auto record = [&](const std::string& text) {
    if (std::FILE* f = std::fopen(received.c_str(), "a")) {
      std::fprintf(f, "%s\n", text.c_str());
      std::fclose(f);
    }
  };
  platform::WindowClass c;
  c.name = app.class_name();
  c.proc = [&](platform::WindowHandle w, std::uint32_t id, std::uint64_t wp,
               std::int64_t lp) -> std::int64_t {
    if (id == platform::msg::kCopyData) {
      const auto* cd = reinterpret_cast<const platform::CopyData*>(lp);
      std::u16string text(static_cast<const char16_t*>(cd->data), cd->size / 2);
      record(platform::utf16_to_utf8(text));
      if (text == u"quit") platform::post_quit_message(0);
      return 1;
    }
    return platform::default_window_proc(w, id, wp, lp);
  };
  platform::register_class(c);
  platform::CreateParams p;
  p.class_name = app.class_name();
  p.title = u"InstanceTest";
  p.style = platform::kStyleVisible;
  if (!platform::create_window(p)) return 3;
  app.release_startup_lock();
  record("ready");

  platform::Message m;
  while (platform::get_message(m)) {
    platform::translate_message(m);
    platform::dispatch_message(m);
  }
  return 0;
}
