/*
 * Defines the shell's menu state and resets the common, kingdom and shell state, in that order.
 */
#include "game/shell/globals.h"

#include "game/common/globals.h"
#include "game/kingdom/player.h"

TShellState ShellState;

void ShellStateReset() { ShellState = {}; }

void GlobalsReset() {
  CommonStateReset();
  KingdomStateReset();
  ShellStateReset();
}
