// The metronome's executable: the platform takes its options, then runs the application.
#include "metronome/app/entry.h"
#include "metronome/app/resources.h"
#include "platform/hosts/entry.h"

int main(int argc, char** argv) {
  metronome_resources::install();  // before anything can look a resource up
  return platform::run_program(
      argc, argv, metronome_main,
      {{"--setlist", "FILE", "a setlist to play from, starting at its first song", true}});
}
