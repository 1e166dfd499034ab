// A peer of the tempo session for the program tests: joins, waits for `--wait-peers` others,
// commits `--tempo`, stays `--hold` seconds and leaves (or vanishes without leaving when killed).
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/link/link_session.h"

int main(int argc, char** argv) {
  CLI::App cli("A tempo-session peer for tests.", "link_peer");
  double tempo = 120, hold = 2;
  std::size_t wait_peers = 1;
  cli.add_option("--tempo", tempo, "tempo to commit")->check(CLI::Range(20.0, 999.0));
  cli.add_option("--wait-peers", wait_peers, "peers to wait for (at most 20 s) before committing");
  cli.add_option("--hold", hold, "seconds to stay after committing");
  CLI11_PARSE(cli, argc, argv);
  platform::LinkSession session(tempo);
  session.enable(true);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (session.peers() < wait_peers && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (session.peers() < wait_peers) {
    std::fprintf(stderr, "link_peer: found %zu peers, not %zu\n", session.peers(), wait_peers);
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  session.commit_tempo(tempo);
  std::this_thread::sleep_for(std::chrono::duration<double>(hold));
  std::printf("peers %zu tempo %.3f\n", session.peers(), session.tempo());
  return 0;
}
