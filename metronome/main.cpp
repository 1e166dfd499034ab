// The metronome's executable: the platform takes its options, then runs the application.
#include "controls/stock_controls.h"
#include "metronome/demo.h"
#include "platform/hosts/entry.h"

int main(int argc, char** argv) {
  // The kinds skins may name, before any form is built.
  zazaviz::register_stock_controls();
  return platform::run_program(argc, argv, demo_main);
}
