// The program-wide variables and constants of the game.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* VERSION = "25";
inline constexpr const char* UPDATED = "11/24/25";
inline constexpr int ONLINE_TIMEOUT_MINUTES = 5;

struct TConfig {
  std::string SysopName = "your Sysop";
  std::string BBSName = "the BBS";
  int32_t MaxGames = 10;
  int32_t DaysUntilExpire = 7;
};

// The caller's session as every floor sees it, grouped so that one
// assignment puts it back to its start (CommonStateReset).
struct TCommonState {
  TConfig Config;
  // The caller's alias from the drop file: their identity everywhere,
  // compared exactly.
  std::string HoldAliasForWrite;
};
extern TCommonState CommonState;
// The members under their own names, so that callers read them as before.
inline TConfig& Config = CommonState.Config;
inline std::string& HoldAliasForWrite = CommonState.HoldAliasForWrite;
void CommonStateReset();

// Each floor owns its program-wide variables and puts them back to their
// start: the two kingdoms and the session tally (KingdomStateReset, in
// game/kingdom/player.h), the menu (ShellStateReset, game/shell/globals.h).
// The rooms' own variables have resets of their own: MusicReset,
// SysopLogReset, TurnLogReset, OnlineReset.
