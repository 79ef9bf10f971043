// The game's program-wide state, for its tests. Each floor keeps state of
// its own (the caller's session, the kingdoms, the turn log, the online
// list, ...); the floor's test support tells how to put it back to its
// start-up value (a *_state.cpp beside this file, compiled into every test
// binary that links the floor), so a test binary resets exactly the floors
// it links.
#pragma once

#include <string>

#include "support/fake_platform.h"

// Puts every linked floor's program-wide state back to its start-up value.
void ResetGameState();

// How one floor's state goes back to its start; each floor's *_state.cpp
// adds its own as the program starts.
struct GameStateReset {
  explicit GameStateReset(void (*reset)());
};

// The scripted platform for the game's tests: a FakePlatform that, like a
// fresh process, finds the game's program-wide state at its start-up value
// when it is installed, and leaves it so when it goes, so no test sees what
// an earlier one (or an earlier session within one test) left.
class GamePlatform : public FakePlatform {
 public:
  GamePlatform() { ResetGameState(); }
  explicit GamePlatform(const std::string& gameDirPath) : FakePlatform(gameDirPath) {
    ResetGameState();
  }
  ~GamePlatform() override { ResetGameState(); }
};
