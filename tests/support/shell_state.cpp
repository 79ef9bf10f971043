// game/shell's program-wide state, for the tests that link it.
#include "game/shell/globals.h"
#include "support/game_state.h"

namespace {

const GameStateReset kReset(ShellStateReset);

}  // namespace
