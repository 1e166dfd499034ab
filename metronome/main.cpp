// The metronome's executable: the platform takes its options, then runs the application.
#include "controls/stock_controls.h"
#include "menus/menu_manager_impls.h"
#include "metronome/demo.h"
#include "metronome/resources.h"
#include "platform/hosts/entry.h"

int main(int argc, char** argv) {
  metronome_resources::install();    // before anything can look a resource up
  zazaviz::install_menu_managers();  // forms get the device's menu bars
  // The kinds skins may name, before any form is built.
  zazaviz::register_stock_controls();
  return platform::run_program(argc, argv, demo_main);
}
