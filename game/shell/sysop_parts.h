// What the sysop's commands (sysop.cpp, sysopcheck.cpp) share.
#pragma once

#include <string>
#include <vector>

#include "doorkit/platform.h"
#include "game/multiplayer/gamestate.h"

// The alias the sysop's log names for a sysop's command.
extern const char* const kSysopAlias;

// A game file as a sysop's listing sees it.
struct TSysopGame {
  std::string Path;  // relative to the game directory: "games/active/game_....dat"
  TPvPGameState State;
};
// The games of "active" or "completed", read without random draws; listed
// (when given) says whether the folder could be read.
std::vector<TSysopGame> SysopScanFolder(const char* folder, bool* listed);

// "2026-12-13 04:05", local time.
std::string SysopDateText(TDateTime t);

// The names that look like this program's temporary files ("<file>.tmp.*")
// in the game directory and both games folders, relative to the game
// directory, with their ages in ms.
struct TSysopTemp {
  std::string Path;
  int64_t AgeMs = 0;
};
std::vector<TSysopTemp> SysopTempFiles();
