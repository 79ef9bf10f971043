/*
 * Sorts the games of an expiry pass into the lobby's seven number lists and draws the lobby and
 * the Multiplayer menu. GetGameLists moves the briefs into the TGameLists it returns, and each
 * entry then points at a brief there. Active games are filed by status, and finished games by how
 * recently they moved. The caller's own games are also filed into the caller's lists, and every
 * list is sorted by number. ShowMultiplayerMenu refreshes the caller's online entry, draws the
 * lobby, then the menu, and returns the key.
 */
#include "game/multiplayer/lobby.h"

#include <algorithm>
#include <utility>

#include "doorkit/door.h"
#include "game/common/datetime.h"
#include "game/common/prompts.h"
#include "game/common/textutil.h"
#include "game/multiplayer/online.h"
#include "game/multiplayer/rankings.h"
#include "game/common/globals.h"

namespace {

// Any entry that is not a number sorts after every game number below this; ties keep their order.
constexpr int32_t kNotANumber = 999999;
constexpr size_t kListWidth = 48;
// A finished game is listed while no more than 7 whole days have passed
// since its last move.
constexpr int64_t kListCompletedMs = 8 * kMsPerDay;

int32_t ValueOf(const std::string& AText) {
  int32_t value = 0;
  return TryStrToInt32(AText, value) ? value : kNotANumber;
}

// The entry points into the briefs held by the TGameLists being filled, so it is valid only while
// that object lives.
void Add(TGameNumberList& AList, const TGameBrief& AGame) {
  AList.push_back({std::to_string(AGame.Summary().GameNumber), &AGame});
}

// A waiting game counts as the caller's only when the caller created it; a running one counts
// under either seat. A game in the active folder with any other status goes into no list.
void ListActive(TGameLists& ALists, const TGameBrief& AGame) {
  const TGameSummary& s = AGame.Summary();
  const std::string& me = HoldAliasForWrite;
  if (s.Status == gsWaitingForPlayers) {
    Add(ALists.NeedPlayers, AGame);
    if (s.Player1Alias == me) {
      Add(ALists.YourGames, AGame);
      Add(ALists.YourActive, AGame);
    }
  } else if (s.Status == gsInProgress) {
    Add(ALists.InProgress, AGame);
    if (s.Player1Alias == me || s.Player2Alias == me) {
      Add(ALists.YourGames, AGame);
      Add(ALists.YourActive, AGame);
      if (s.CurrentTurnAlias == me) Add(ALists.YourTurn, AGame);
    }
  }
}

void ListCompleted(TGameLists& ALists, const TGameBrief& AGame, TDateTime ANow) {
  const TGameSummary& s = AGame.Summary();
  // A game whose file gives no last move counts as moved now and is listed. Worked: a last move
  // 7.5 days ago gives 7.5 < 8 days, so the game is listed; at exactly 8 days it is dropped.
  if (ElapsedMs(ANow, s.LastMoveDateOr(ANow)) >= kListCompletedMs) return;
  Add(ALists.Completed, AGame);
  const std::string& me = HoldAliasForWrite;
  // Winner stores a display name, so the caller's seat is found by alias and then judged by that
  // seat's display name. Any other Winner puts the game under YourEliminated.
  const std::string* mine = s.Player1Alias == me   ? &s.Player1DisplayName
                            : s.Player2Alias == me ? &s.Player2DisplayName
                                                   : nullptr;
  if (!mine) return;
  Add(ALists.YourGames, AGame);
  if (s.Winner != *mine) Add(ALists.YourEliminated, AGame);
}

}  // namespace

TGameLists GetGameLists(TGameBriefs AGames) {
  TGameLists lists;
  // The briefs are moved in before any entry is added, so every entry's pointer refers to
  // lists.Games.
  lists.Games = std::move(AGames);
  // One clock reading judges every finished game.
  const TDateTime now = Now();
  for (const TGameBrief& game : lists.Games.Active) ListActive(lists, game);
  for (const TGameBrief& game : lists.Games.Completed) ListCompleted(lists, game, now);
  for (TGameNumberList* list :
       {&lists.InProgress, &lists.NeedPlayers, &lists.YourGames, &lists.YourTurn, &lists.YourActive,
        &lists.YourEliminated, &lists.Completed}) {
    SortGamesByNumber(*list);
  }
  return lists;
}

TGameLists GetGameLists() { return GetGameLists(BriefAllGames()); }

void SortGamesByNumber(TGameNumberList& AList) {
  // Each text is read as a number once, not at every comparison; the
  // position breaks ties, so equal numbers keep their order.
  std::vector<std::pair<int32_t, size_t>> keys;
  keys.reserve(AList.size());
  // Worked: the texts "12", "3", "x" and "7" give the keys (12,0), (3,1), (999999,2) and (7,3),
  // which sort to 3, 7, 12, x.
  for (size_t i = 0; i < AList.size(); ++i) keys.emplace_back(ValueOf(AList[i].Text), i);
  std::sort(keys.begin(), keys.end());
  TGameNumberList sorted;
  sorted.reserve(AList.size());
  for (const auto& key : keys) sorted.push_back(std::move(AList[key.second]));
  AList = std::move(sorted);
}

void WriteWrappedGameList(uint8_t ALabelColour, uint8_t AListColour, const std::string& ALabel,
                          const TGameNumberList& AList, bool ABlinking) {
  const uint8_t listAttr = static_cast<uint8_t>(ABlinking ? AListColour | 128 : AListColour);
  DoorTextAttr(ALabelColour);
  DoorWrite(ALabel);
  DoorTextAttr(listAttr);
  if (AList.empty()) {
    DoorWriteLn("(none)");
    return;
  }
  const std::string indent(ALabel.size(), ' ');
  std::string line;
  for (const TGameNumberEntry& entry : AList) {
    // Only the entries count toward the 48, not the label or the indent. Worked: a line of 46
    // characters and the entry "123" give 46 + 3 + 1 = 50, so "123" starts the next line.
    if (!line.empty() && line.size() + entry.Text.size() + 1 > kListWidth) {
      DoorWriteLn(line);
      DoorWrite(indent);
      line = entry.Text;
    } else {
      if (!line.empty()) line += ' ';
      line += entry.Text;
    }
  }
  if (!line.empty()) DoorWriteLn(line);
}

TGameLists ShowGameLobby() { return ShowGameLobby(CleanupAndBriefGames()); }

TGameLists ShowGameLobby(TGameBriefs AJustCleaned) {
  TGameLists lists = GetGameLists(std::move(AJustCleaned));

  DoorClrScr();
  DoorWriteLn();
  DoorTextAttr(13);
  const std::string royalty = GetMonthlyRoyalty();
  DoorWrite(std::string(MonthName(MonthOf(Now()))) + " Royalty - ");
  DoorTextAttr(15);
  DoorWriteLn(royalty);
  DoorWriteLn();

  struct Row {
    const char* label;
    const TGameNumberList& list;
    uint8_t colour;
    bool blinking;
  };
  const Row rows[] = {
      {"Games in progress           : ", lists.InProgress, 14, false},
      {"Games needing more players  : ", lists.NeedPlayers, 14, false},
      {"You are involved in games   : ", lists.YourGames, 11, false},
      {"It is your turn in games    : ", lists.YourTurn, 14, true},
      {"You are active in games     : ", lists.YourActive, 11, false},
      {"You are eliminated in games : ", lists.YourEliminated, 12, false},
      {"Completed games             : ", lists.Completed, 13, false},
  };
  for (const Row& row : rows)
    WriteWrappedGameList(10, row.colour, row.label, row.list, row.blinking);

  DoorWriteLn();
  DoorTextAttr(14);
  // Only YourActive is counted against Config.MaxGames; finished games are not.
  DoorWriteLn("You are currently active in " + std::to_string(lists.YourActive.size()) +
              " games.  You may join up to " + std::to_string(Config.MaxGames) + ".");
  // Shows, once, any failed change of the online list, such as the caller's refresh made before
  // the lobby.
  ShowOnlineListFailure();
  return lists;
}

namespace {

// The menu under the lobby; the key pressed, upper-cased.
char DrawMenu() {
  DoorWriteLn();
  struct Item {
    uint8_t attr;
    const char* text;
  };
  static const Item kBefore[] = {
      {14, "  [C] Create New Game                    "},
      {11, "  [J] Join Open Game                     "},
      {10, "  [P] Play Your Turn (Press ENTER to Refresh Game Status)"},
      {13, "  [V] View Detailed Game Info            "},
      {9, "  [R] PvP Rankings (Monthly/All-Time)    "},
  };
  for (const Item& item : kBefore) {
    DoorTextAttr(item.attr);
    DoorWriteLn(std::string("  ") + item.text);
  }
  DoorTextAttr(3);
  DoorWrite("    [W] Who is Online");
  // The list as the caller's own entry was refreshed for this draw (the
  // one rewrite of the list a draw makes, expiry included).
  if (SomeoneElseOnline()) {
    DoorTextAttr(15);
    DoorWrite("  (You are not alone)");
  }
  DoorWriteLn();
  DoorTextAttr(12);
  DoorWriteLn("    [Q] Quit to Main Menu                  ");

  DoorTextAttr(15);
  DoorWriteLn();
  // Standard I/O sessions run no time-up check, so the time left can go
  // below zero there: it shows as 0:00 rather than as "-1:-30".
  const int32_t left = std::max<int32_t>(DoorSecondsLeft(), 0);
  DoorTextAttr(11);
  DoorWrite("Time:");
  DoorTextAttr(10);
  // Worked: 90 seconds left shows " 1:30  ".
  DoorWrite(Format(" %d:%02d  ", left / 60, left % 60));
  DoorTextAttr(14);
  DoorWrite("*  C,J,P,V,R,W,Q -=> ");
  return ReadEchoedKey();
}

}  // namespace

char ShowMultiplayerMenu() {
  // The caller is marked online before the lobby is drawn, so the menu's "not alone" check sees
  // the refreshed list.
  UpdatePlayerOnlineStatus();
  ShowGameLobby();
  return DrawMenu();
}

char ShowMultiplayerMenu(TGameBriefs AJustCleaned) {
  UpdatePlayerOnlineStatus();
  // The expiry pass the lobby would run again here reads each file once:
  // one state, and so one draw, each.
  TPvPGameState::SpendFileDraws(AJustCleaned.Active.size() + AJustCleaned.Completed.size());
  ShowGameLobby(std::move(AJustCleaned));
  return DrawMenu();
}
