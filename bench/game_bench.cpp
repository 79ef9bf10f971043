// How long the work between two keys takes: a month of each side's play,
// the battle screen, and the socket's receive path.
#include <benchmark/benchmark.h>

#include "doorkit/comm.h"
#include "doorkit/door.h"
#include "game/common/globals.h"
#include "game/common/music.h"
#include "game/kingdom/player.h"
#include "support/game_state.h"

namespace {

// The two program-wide kingdoms with fresh starting forces.
struct Kingdoms {
  GamePlatform fake;
  Kingdoms() {
    DoorSession.PipeWrite = false;
    Music = true;
    Player = TPlayer::Create("King", "Arthur", true);
    Computer = TPlayer::Create("King", "Computer", false);
    // 1 << 20 = 1,048,576 spaces are queued once and shared by every iteration of the benchmark.
    fake.Keys(std::string(1 << 20, ' '));  // every "Press any Key"
  }
  // Player and Computer are program-wide, so they are released here and the next benchmark's
  // Kingdoms creates them afresh.
  ~Kingdoms() {
    Player.reset();
    Computer.reset();
  }
};

void BM_DrawScreen(benchmark::State& state) {
  Kingdoms k;
  for (auto _ : state) {
    Player->DrawScreen(7);
    benchmark::DoNotOptimize(k.fake.TakeOut());
  }
}
BENCHMARK(BM_DrawScreen);

void BM_GronelVolley(benchmark::State& state) {
  Kingdoms k;
  // Kingdoms is built once per benchmark, so each iteration acts on whatever state the previous
  // ones left.
  for (auto _ : state) {
    Player->DoDamage(Computer.get(), 300, true, "GRONEL");
    Computer->DrawForces();
    k.fake.TakeOut();
  }
}
BENCHMARK(BM_GronelVolley);

void BM_SoldierAttack(benchmark::State& state) {
  Kingdoms k;
  for (auto _ : state) {
    Player->SoldierAttack(Computer.get());
    Player->DrawForces();
    Computer->DrawForces();
    k.fake.TakeOut();
  }
}
BENCHMARK(BM_SoldierAttack);

void BM_KingComputerTurn(benchmark::State& state) {
  Kingdoms k;
  for (auto _ : state) {
    Computer->Move(1, Player.get());
    Player->DrawForces();
    Computer->DrawForces();
    k.fake.TakeOut();
  }
}
BENCHMARK(BM_KingComputerTurn);

void BM_SocketReceive(benchmark::State& state) {
  GamePlatform fake;
  std::string chunk;
  // Each copy holds keys, a CR LF and an IAC DO ECHO command, so both Enter folding and option
  // skipping run in the parser.
  for (int i = 0; i < 64; ++i) chunk += "abc\r\n\xff\xfd\x01xyz\r\0\xff\xff";
  Stdio = false;
  CommOpen(5);
  for (auto _ : state) {
    // Every key is read back before the next chunk, so the buffer starts empty each iteration.
    fake.SocketChunk(chunk);
    while (CommCharAvail()) benchmark::DoNotOptimize(CommReadChar());
  }
  // Counts the raw bytes fed, Telnet commands included, not the keys that come out.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * chunk.size()));
}
BENCHMARK(BM_SocketReceive);

}  // namespace
