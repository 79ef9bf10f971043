// game/multiplayer's program-wide state, for the tests that link it.
#include "game/multiplayer/online.h"
#include "game/multiplayer/storage.h"
#include "support/game_state.h"

namespace {

const GameStateReset kReset([] {
  OnlineReset();
  ForgetGameBriefs();
});

}  // namespace
