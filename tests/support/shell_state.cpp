// game/shell's program-wide state, for the tests that link it. The
// variables declared in game/common/globals.h are defined in the shell, and
// put back with it.
#include "game/common/globals.h"
#include "support/game_state.h"

namespace {

const GameStateReset kReset(GlobalsReset);

}  // namespace
