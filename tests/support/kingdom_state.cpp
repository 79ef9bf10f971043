// game/kingdom's program-wide state, for the tests that link it.
#include "game/kingdom/player.h"
#include "game/kingdom/turnlog.h"
#include "support/game_state.h"

namespace {

const GameStateReset kReset([] {
  KingdomStateReset();
  TurnLogReset();
});

}  // namespace
