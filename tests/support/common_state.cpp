// game/common's program-wide state, for the tests that link it.
#include "game/common/globals.h"
#include "game/common/music.h"
#include "game/common/sysoplog.h"
#include "support/game_state.h"

namespace {

const GameStateReset kReset([] {
  CommonStateReset();
  MusicReset();
  SysopLogReset();
});

}  // namespace
