// The world the game's tests share: the caller's kingdom and King Computer
// in place as the program-wide Player and Computer, on a GamePlatform (so
// the game's program-wide state starts as in a fresh process), with their
// counters set and read in one line each, and the texts of the battle
// screens that many tests expect.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "doorkit/door.h"
#include "game/common/globals.h"
#include "game/common/music.h"
#include "game/kingdom/player.h"
#include "game/kingdom/turnlog.h"
#include "support/door_bytes.h"
#include "support/game_state.h"

// Every counter of a kingdom.
struct Counters {
  int32_t Score = 0, Kastle = 0, Soldiers = 0, Civilians = 0, Gronels = 0, Slingards = 0,
          Assassins = 0, Guards = 0, Gold = 0, Food = 0;
};

inline void SetCounters(TPlayer& p, const Counters& c) {
  p.Score = c.Score;
  p.Kastle = c.Kastle;
  p.Soldiers = c.Soldiers;
  p.Civilians = c.Civilians;
  p.Gronels = c.Gronels;
  p.Slingards = c.Slingards;
  p.Assassins = c.Assassins;
  p.Guards = c.Guards;
  p.Gold = c.Gold;
  p.Food = c.Food;
}

inline Counters GetCounters(const TPlayer& p) {
  return {p.Score,     p.Kastle,    p.Soldiers, p.Civilians, p.Gronels,
          p.Slingards, p.Assassins, p.Guards,   p.Gold,      p.Food};
}

inline bool operator==(const Counters& a, const Counters& b) {
  return a.Score == b.Score && a.Kastle == b.Kastle && a.Soldiers == b.Soldiers &&
         a.Civilians == b.Civilians && a.Gronels == b.Gronels && a.Slingards == b.Slingards &&
         a.Assassins == b.Assassins && a.Guards == b.Guards && a.Gold == b.Gold && a.Food == b.Food;
}

inline std::ostream& operator<<(std::ostream& os, const Counters& c) {
  return os << "{score " << c.Score << ", kastle " << c.Kastle << ", soldiers " << c.Soldiers
            << ", civilians " << c.Civilians << ", gronels " << c.Gronels << ", slingards "
            << c.Slingards << ", assassins " << c.Assassins << ", guards " << c.Guards << ", gold "
            << c.Gold << ", food " << c.Food << "}";
}

// Every counter but the score, in the order of the battle screen.
struct TForces {
  int32_t Kastle, Soldiers, Civilians, Gronels, Slingards, Assassins, Guards, Gold, Food;
};

// Sets them, leaving the score as it is.
inline void SetForces(TPlayer& p, const TForces& f) {
  SetCounters(p, {p.Score, f.Kastle, f.Soldiers, f.Civilians, f.Gronels, f.Slingards, f.Assassins,
                  f.Guards, f.Gold, f.Food});
}

// ---- texts of the battle screens ----

inline const std::string kPressAnyKey = "*[ Press any Key ]*";

// The Thinking banner line with its two empty lines (the 2000 ms pause
// falls between the line and them).
inline std::string ThinkingBanner() {
  const std::string e = "\x1b[";
  return e + "0;36;40;1m" + std::string(22, ' ') + "* " + e + "0;31;40;5;1mT" + e +
         "0;32;40;5;1mh" + e + "0;33;40;5;1mi" + e + "0;34;40;5;1mn" + e + "0;35;40;5;1mk" + e +
         "0;36;40;5;1mi" + e + "0;37;40;5;1mn" + e + "0;33;40;5;1mg" + e + "0;36;40;1m *" + e +
         "0;36;40m\r\n\r\n\r\n";
}

// ---- the world ----

// The caller in a test world: the kingdom's title and name, and the alias
// the drop file gave ("" as before any drop file is read).
struct Caller {
  std::string title = "King", name = "Arthur";
  std::string alias;
};
// The caller of the tests that play whole turns and games.
inline const Caller kQueenTess{"Queen", "Tess", "Sir Tester"};

// Player is the caller's kingdom, Computer is King Computer, both with
// every counter at zero; the door writes as the game has it (no pipe
// codes), music is on and no turn is being logged.
class GameWorldTest : public ::testing::Test {
 protected:
  GamePlatform fake;

  explicit GameWorldTest(const Caller& caller = Caller{}) {
    DoorSession.PipeWrite = false;  // as the game runs
    HoldAliasForWrite = caller.alias;
    DoorDropInfo.Alias = caller.alias;
    Player = TPlayer::Create(caller.title, caller.name, true);
    Computer = TPlayer::Create("King", "Computer", false);
    fake.drawsAsked.clear();
  }

  // Logs the turn from now on, as a Multiplayer turn does.
  void StartTurnLog() { CurrentTurnActions = std::make_unique<std::vector<std::string>>(); }
  // The turn's log so far (empty when no turn is logged).
  const std::vector<std::string>& TurnLog() const {
    static const std::vector<std::string> none;
    return CurrentTurnActions ? *CurrentTurnActions : none;
  }
  bool Logged(const std::string& line) const {
    return std::find(TurnLog().begin(), TurnLog().end(), line) != TurnLog().end();
  }
};
