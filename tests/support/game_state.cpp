/*
 * Keeps the reset functions that GameStateReset objects register during static initialization;
 * ResetGameState calls them in registration order.
 */
#include "support/game_state.h"

#include <vector>

namespace {

std::vector<void (*)()>& Resets() {
  static std::vector<void (*)()> resets;
  return resets;
}

}  // namespace

GameStateReset::GameStateReset(void (*reset)()) { Resets().push_back(reset); }

void ResetGameState() {
  for (void (*reset)() : Resets()) reset();
}
