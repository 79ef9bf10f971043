/*
 * Checks the storage of PvP game files: the active and completed folders under the game directory,
 * listings of .dat files in byte order, the next free game number, which games a caller counts as
 * theirs or as open, the expiry pass, and the guarded writes that create, join, save and finish
 * games. StorageTest supplies helpers that lay out games with a given idle time and read them
 * back. HoldAliasForWrite decides whose games a call sees. fake.drawsAsked lets a test count the
 * game states a call builds.
 */
#include "game/multiplayer/storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "game/common/datafile.h"
#include "game/kingdom/player.h"
#include "game/multiplayer/rankings.h"
#include "support/storage_support.h"

namespace {

TEST_F(StorageTest, FoldersLiveUnderTheGameDirectory) {
  // Both paths end in a slash so file names are appended directly, and the fixture has already
  // made both folders.
  EXPECT_EQ(GetActiveGamesDir(), fake.gameDir + "games/active/");
  EXPECT_EQ(GetCompletedGamesDir(), fake.gameDir + "games/completed/");
  EXPECT_TRUE(FileExists(GetActiveGamesDir()));
  EXPECT_TRUE(FileExists(GetCompletedGamesDir()));
  InitializeGameDirs();  // again: nothing changes, nothing fails
  EXPECT_TRUE(ListGameFiles(GetActiveGamesDir()).empty());
}

TEST_F(StorageTest, ScansListDatFilesByNameOnly) {
  // Only names ending in .dat are listed: notes.txt and a name with .dat in its middle are left
  // out, and the rest come back sorted.
  for (const char* name : {"game_2.dat", "notes.txt", "game_1.dat", "game_3.dat.tmp.x1Y2z3"}) {
    ASSERT_TRUE(WriteFileAtomic(GetActiveGamesDir() + name, "x\n"));
  }
  EXPECT_EQ(ListGameFiles(GetActiveGamesDir()),
            (std::vector<std::string>{"game_1.dat", "game_2.dat"}));
  // A folder that does not exist lists as empty rather than failing.
  EXPECT_TRUE(ListGameFiles(fake.gameDir + "nowhere/").empty());
}

TEST_F(StorageTest, AListingIsInBytewiseOrderOfTheNames) {
  // Names that share a long start, differ only far in, end inside others,
  // or hold bytes above 127: the order is that of comparing the bytes.
  const std::vector<std::vector<std::string>> folders = {
      {"game_20261208000000001.dat", "game_20261208000000002.dat", "game_2026120800000000.dat",
       "game_20261208000000001x.dat", "game_2026.dat", "game_2026120\xe9.dat", "game_20261208.dat",
       "game_20261208\x01.dat", "g.dat", "game_20261208000000001.dat.dat"},
      {"game_1.dat", "game_\xe9.dat", "game_10.dat", "game_1\x01.dat", "game_2.dat",
       "game_12345678.dat", "game_12345679.dat", "game_123456789.dat", "game_12345678a.dat",
       "game_\x7f.dat", "game_\xff\xff.dat"},
  };
  // Each folder's names are copied, so sorting them leaves the table as written; each folder
  // starts from an empty games tree.
  for (std::vector<std::string> names : folders) {
    std::filesystem::remove_all(fake.gameDir + "games");
    InitializeGameDirs();
    for (const std::string& name : names) {
      ASSERT_TRUE(WriteFileAtomic(GetActiveGamesDir() + name, "x\n"));
    }
    // std::string compares through char_traits<char>, which orders bytes as unsigned char, so this
    // is the bytewise order the listing must match, with 0xe9 and 0xff after every ASCII byte.
    std::sort(names.begin(), names.end());
    ForgetGameBriefs();
    std::vector<std::string> listed;
    for (const TGameBrief& game : BriefAllGames().Active) listed.push_back(game.FileName);
    EXPECT_EQ(listed, names);
  }
}

TEST_F(StorageTest, NextNumberIsTheLowestFreeOne) {
  struct Case {
    const char* name;
    std::vector<int32_t> active;
    std::vector<std::pair<int32_t, int64_t>> completed;  // number, seconds since the last move
    int32_t want;
  };
  // 6.9 days in seconds, just under the seven days after which a completed game no longer holds
  // its number.
  const int64_t sixPointNine = 69 * kDay / 10;
  const Case cases[] = {
      {"no games", {}, {}, 1},
      {"1, 2 and 4", {4, 1, 2}, {}, 3},
      {"1 to 3", {3, 2, 1}, {}, 4},
      {"numberless games", {0, 0, -5}, {}, 1},
      {"completed 6.9 days ago", {1}, {{2, sixPointNine}}, 3},
      {"completed 7.0 days ago", {1}, {{2, 7 * kDay}}, 2},
      {"a damaged huge number", {INT32_MAX}, {}, 1},
      {"the same number twice", {1, 1, 2}, {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(fake.gameDir + "games");
    InitializeGameDirs();
    int i = 0;
    for (int32_t n : c.active) PutActive({.id = "a" + std::to_string(i++), .number = n});
    for (auto [n, idle] : c.completed) {
      PutCompleted({.id = "c" + std::to_string(i++),
                    .number = n,
                    .status = gsCompleted,
                    .idleSeconds = idle});
    }
    fake.drawsAsked.clear();
    // Numbers from 1 up count, 0 and negatives are ignored, a duplicate counts once, and a lone
    // INT32_MAX leaves 1 free. A completed game holds its number while its last move is under 7
    // days old: at 6.9 days 2 stays taken and 3 is given, at 7.0 days 2 is free.
    EXPECT_EQ(GetNextAvailableGameNumber(), c.want);
    // Every file read makes one state, and so one draw.
    EXPECT_EQ(fake.drawsAsked.size(), c.active.size() + c.completed.size());
  }
}

TEST_F(StorageTest, MyGamesAreMyWaitingAndRunningOnes) {
  PutActive({.id = "1", .status = gsWaitingForPlayers, .p2 = ""});
  PutActive({.id = "2", .status = gsInProgress, .p1 = "Bob", .p2 = "Ann"});
  PutActive({.id = "3", .status = gsCompleted});
  PutActive({.id = "4", .status = gsAbandoned});
  PutActive({.id = "5", .p1 = "Bob", .p2 = "Cy"});
  PutActive({.id = "6", .p1 = "ann", .p2 = "Cy"});  // another caller
  fake.drawsAsked.clear();
  // The caller here is Ann: her waiting and in-progress games as either player. Completed and
  // abandoned games are left out, and ann differs in case, so game 6 is someone else's.
  TGameList mine = GetMyActiveGames();
  EXPECT_EQ(Names(mine), (std::vector<std::string>{"game_1.dat", "game_2.dat"}));
  // mine[1] is game 2, where Bob is player 1 and the caller is player 2.
  EXPECT_EQ(mine[1].State->Player1Alias, "Bob");
  // All six files are read, the ones that are not the caller's included.
  EXPECT_EQ(fake.drawsAsked.size(), 6u);
  EXPECT_EQ(CountMyActiveGames(), 2);
}

TEST_F(StorageTest, OpenGamesAreOthersWaitingOnes) {
  PutActive({.id = "1", .status = gsWaitingForPlayers, .p2 = ""});  // my own
  PutActive({.id = "2", .status = gsWaitingForPlayers, .p1 = "Bob", .p2 = ""});
  PutActive({.id = "3", .status = gsInProgress, .p1 = "Bob"});
  PutActive({.id = "4", .status = gsWaitingForPlayers, .p1 = "ANN", .p2 = ""});
  // Open games are waiting games created by someone else; ANN is not Ann, so game 4 is open to
  // her.
  EXPECT_EQ(Names(GetOpenGames()), (std::vector<std::string>{"game_2.dat", "game_4.dat"}));
  HoldAliasForWrite = "Bob";
  // As Bob, game 1 becomes open and his own game 2 drops out; the in-progress game 3 is never
  // open.
  EXPECT_EQ(Names(GetOpenGames()), (std::vector<std::string>{"game_1.dat", "game_4.dat"}));
}

TEST_F(StorageTest, EmptyOrMissingFoldersGiveEmptyListsAndNumberOne) {
  // With no games tree at all every call still returns: empty lists, number 1, and an expiry pass
  // that finds nothing.
  std::filesystem::remove_all(fake.gameDir + "games");
  EXPECT_TRUE(GetMyActiveGames().empty());
  EXPECT_TRUE(GetOpenGames().empty());
  EXPECT_EQ(GetNextAvailableGameNumber(), 1);
  CleanupExpiredGames();
}

// Where a game ends up after one expiry pass.
enum Place { kActive, kCompleted, kGone };

Place Where(const std::string& id) {
  // Active is checked first, so a game present in both folders counts as active.
  if (FileExists(GetActiveGamesDir() + "game_" + id + ".dat")) return kActive;
  if (FileExists(GetCompletedGamesDir() + "game_" + id + ".dat")) return kCompleted;
  return kGone;
}

TEST_F(StorageTest, ExpiryAbandonsEarlyGamesAndForfeitsLaterOnes) {
  struct Case {
    const char* name;
    int32_t daysUntilExpire;
    G game;
    Place place;
    TGameStatus status;
    const char* winner;
  };
  // Idle exactly the limit expires a game; one second less does not. Up to month 3 an expired game
  // is abandoned with no winner; from month 4 it is completed as a forfeit, the player to move
  // losing and the other named winner by display name, or by alias when that is empty. A game
  // waiting for an opponent is abandoned. With a limit of 7 days or more, the moved game is old
  // enough to be deleted in the same pass.
  const Case cases[] = {
      {"idle exactly the limit, month 3",
       3,
       {.id = "x", .month = 3, .idleSeconds = 3 * kDay},
       kCompleted,
       gsAbandoned,
       ""},
      {"a second short of the limit",
       3,
       {.id = "x", .month = 5, .idleSeconds = 3 * kDay - 1},
       kActive,
       gsInProgress,
       ""},
      {"month 4, player 1 to move",
       3,
       {.id = "x", .month = 4, .idleSeconds = 3 * kDay, .turn = "Ann"},
       kCompleted,
       gsCompleted,
       "King Bob"},
      {"month 4, player 2 to move",
       3,
       {.id = "x", .month = 4, .idleSeconds = 3 * kDay, .turn = "Bob"},
       kCompleted,
       gsCompleted,
       "Queen Ann"},
      {"the winner has no display name",
       3,
       {.id = "x", .month = 9, .idleSeconds = 5 * kDay, .turn = "Ann", .name2 = ""},
       kCompleted,
       gsCompleted,
       "Bob"},
      {"still waiting for an opponent",
       3,
       {.id = "x", .status = gsWaitingForPlayers, .idleSeconds = 3 * kDay, .turn = "", .p2 = ""},
       kCompleted,
       gsAbandoned,
       ""},
      // A limit of 7 days or more: moved and deleted in the one pass.
      {"seven days, month 2",
       7,
       {.id = "x", .month = 2, .idleSeconds = 7 * kDay},
       kGone,
       gsAbandoned,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutActive(c.game);
    Config.DaysUntilExpire = c.daysUntilExpire;
    // Read before the pass so the check below shows that expiring a game keeps its last move date.
    const TDateTime lastMove = Read(Active("x")).LastMoveDate;

    CleanupExpiredGames();
    ASSERT_EQ(Where("x"), c.place);
    if (c.place != kGone) {
      TPvPGameState after = Read(c.place == kActive ? Active("x") : Completed("x"));
      EXPECT_EQ(after.Status, c.status);
      EXPECT_EQ(after.Winner, c.winner);
      EXPECT_EQ(after.LastMoveDate, lastMove);
    }
    // Both places are cleared so the next case starts with no file named x.
    DeleteFile(Active("x"));
    DeleteFile(Completed("x"));
  }
}

TEST_F(StorageTest, AForfeitIsRankedAndAnAbandonedGameIsNot) {
  Config.DaysUntilExpire = 7;
  PutActive({.id = "early", .month = 3, .idleSeconds = 9 * kDay});
  CleanupExpiredGames();
  EXPECT_FALSE(FileExists(fake.gameDir + "qgs-pvp-alltime.dat"));
  EXPECT_FALSE(FileExists(fake.gameDir + "qgs-pvp-monthly.dat"));

  // Ann was due to move: Bob wins, and the game, idle 9 days, is gone.
  PutActive({.id = "late", .month = 6, .idleSeconds = 9 * kDay, .turn = "Ann"});
  // Month 6 makes this a forfeit; with a 7-day limit and 9 days idle it is moved and deleted in
  // one pass, yet both tables record it.
  CleanupExpiredGames();
  EXPECT_EQ(Where("late"), kGone);
  for (const char* file : {"qgs-pvp-alltime.dat", "qgs-pvp-monthly.dat"}) {
    SCOPED_TRACE(file);
    TPvPRankings table;
    table.LoadFromFile(fake.gameDir + file);
    ASSERT_EQ(table.PlayerCount(), 2);
    const TPvPPlayerRecord ann = table.GetPlayer(table.FindPlayer("Ann"));
    const TPvPPlayerRecord bob = table.GetPlayer(table.FindPlayer("Bob"));
    EXPECT_EQ(ann.DisplayName, "Queen Ann");
    EXPECT_EQ(ann.Losses, 1);
    EXPECT_EQ(ann.Wins, 0);
    EXPECT_EQ(ann.TotalScore, 100);  // the stored score, not a fresh kingdom's
    EXPECT_EQ(bob.Wins, 1);
    EXPECT_EQ(bob.TotalScore, 200);
    EXPECT_EQ(bob.LongestGameMonths, 6);
  }
}

TEST_F(StorageTest, CompletedGamesAreDeletedSevenDaysAfterTheirLastMove) {
  PutCompleted({.id = "young", .status = gsCompleted, .idleSeconds = 69 * kDay / 10});
  PutCompleted({.id = "old", .status = gsCompleted, .idleSeconds = 7 * kDay});
  Config.DaysUntilExpire = 30;  // not the completed games' limit
  // At 6.9 days the young game stays; at exactly 7 the old one goes, so the seven days count
  // inclusively from the last move.
  CleanupExpiredGames();
  EXPECT_EQ(Where("young"), kCompleted);
  EXPECT_EQ(Where("old"), kGone);
}

TEST_F(StorageTest, ExpiryReadsEachFileOnce) {
  // Draws stand for readings: one state per file looked at, the moved game
  // included, though it is not read back from "completed".
  PutActive({.id = "a", .month = 2, .idleSeconds = 8 * kDay});
  PutActive({.id = "b"});
  PutCompleted({.id = "c", .status = gsCompleted});
  fake.drawsAsked.clear();
  CleanupExpiredGames();
  EXPECT_EQ(fake.drawsAsked, std::vector<int64_t>(4, 1000));
  // a is moved out of active and, 8 days idle, deleted in the same pass.
  EXPECT_EQ(Where("a"), kGone);
  EXPECT_EQ(Where("b"), kActive);
  EXPECT_EQ(Where("c"), kCompleted);
}

TEST_F(StorageTest, CreatingAGameNumbersAndWritesIt) {
  PutActive({.id = "1", .number = 1});
  PutActive({.id = "3", .number = 3});
  std::unique_ptr<TPvPGameState> game = TPvPGameState::Create();
  game->Player1Alias = "Ann";
  ASSERT_TRUE(CreateGameFile(*game));
  // Numbers 1 and 3 are taken, so the game gets 2, set on the caller's object as well as in the
  // file.
  EXPECT_EQ(game->GameNumber, 2);
  TPvPGameState stored = Read(GetActiveGamesDir() + GameFileName(*game));
  EXPECT_EQ(stored.GameNumber, 2);
  EXPECT_EQ(stored.Player1Alias, "Ann");
}

TEST_F(StorageTest, ACreatedGameNeverReplacesOneWithTheSameID) {
  PutActive({.id = "20261209120000999", .number = 1, .p1 = "Bob"});
  PutActive({.id = "202612091200000", .number = 2, .p1 = "Bob"});
  TPvPGameState game;
  game.GameID = "20261209120000999";  // the same second and the same draw
  game.Player1Alias = "Ann";
  ASSERT_TRUE(CreateGameFile(game));
  EXPECT_EQ(game.GameID, "202612091200001");  // 999 + 1 and + 2, wrapped
  // The existing game under the colliding ID keeps its file and its player.
  EXPECT_EQ(Read(Active("20261209120000999")).Player1Alias, "Bob");
  EXPECT_EQ(Read(Active("202612091200001")).Player1Alias, "Ann");
}

TEST_F(StorageTest, JoiningReReadsTheGameAndTakesOnlyAWaitingOne) {
  PutActive({.id = "open", .status = gsWaitingForPlayers, .turn = "", .p1 = "Bob", .p2 = ""});
  TPlayer mine("Queen", "Ann Of Ice", true);
  mine.Gold = 1234;
  TPvPGameState joined;
  // The caller becomes player 2 with their own alias and the TPlayer's display name, title and
  // gold, and the turn goes to player 1.
  ASSERT_TRUE(JoinGameFile(Name("open"), mine, joined));
  EXPECT_EQ(joined.Status, gsInProgress);
  EXPECT_EQ(joined.CurrentTurnAlias, "Bob");  // turn order (1, 2)
  TPvPGameState stored = Read(Active("open"));
  EXPECT_EQ(stored.Player2Alias, "Ann");
  EXPECT_EQ(stored.Player2DisplayName, "Ann Of Ice");
  EXPECT_EQ(stored.Player2Title, "Queen");
  EXPECT_EQ(stored.Player2Gold, 1234);
  // Two players and in progress, so the game is no longer open to a second caller.
  EXPECT_EQ(stored.CurrentPlayers, 2);

  // A second caller who listed the game before Ann joined finds it taken.
  HoldAliasForWrite = "Cy";
  TPvPGameState late;
  EXPECT_FALSE(JoinGameFile(Name("open"), mine, late));
  EXPECT_EQ(Read(Active("open")).Player2Alias, "Ann");
  // Nor can a game be joined by its creator, or once it is gone.
  PutActive({.id = "own", .status = gsWaitingForPlayers, .turn = "", .p1 = "Cy", .p2 = ""});
  EXPECT_FALSE(JoinGameFile(Name("own"), mine, late));
  EXPECT_FALSE(JoinGameFile(Name("gone"), mine, late));
  // A failed join of a missing game creates no file.
  EXPECT_FALSE(FileExists(Active("gone")));
}

TEST_F(StorageTest, ATurnIsSavedOnlyOverTheGameItStartedFrom) {
  PutActive({.id = "g", .month = 5, .turn = "Ann"});
  const TPvPGameState start = Read(Active("g"));
  // The claim holds the game, whose turn it was and the month, as the literal {"g", "Bob", 4}
  // below shows; a save is accepted only while the stored game still matches it.
  const TTurnStart claim = TTurnStart::Of(start);

  // Another node (a second session of Ann's, say) plays the same turn first.
  TPvPGameState first = start;
  first.CurrentTurnAlias = "Bob";
  first.Player2Score = 1;
  ASSERT_EQ(SaveTurn(Name("g"), claim, first), tsSaved);
  TPvPGameState second = start;
  second.CurrentTurnAlias = "Bob";
  second.Player2Score = 2;
  // The first save moved the turn to Bob, so the same claim no longer matches and the file keeps
  // score 1.
  EXPECT_EQ(SaveTurn(Name("g"), claim, second), tsTurnTaken);
  EXPECT_EQ(Read(Active("g")).Player2Score, 1);
  // Nor may a turn begun in another month overwrite it.
  EXPECT_EQ(SaveTurn(Name("g"), {"g", "Bob", 4}, second), tsTurnTaken);
  // A winning turn is refused the same way, and the game stays in active.
  EXPECT_EQ(SaveWinningTurn(Name("g"), claim, second, true), tsTurnTaken);
  EXPECT_EQ(Where("g"), kActive);
}

TEST_F(StorageTest, AGameExpiredDuringATurnIsNotWrittenBack) {
  PutActive({.id = "g", .month = 2, .idleSeconds = 2 * kDay, .turn = "Ann"});
  TPvPGameState turn = Read(Active("g"));
  const TTurnStart claim = TTurnStart::Of(turn);
  Config.DaysUntilExpire = 3;
  // 1000 per second, so this is one day: 2 days idle plus 1 reaches the 3-day limit.
  fake.Advance(kDay * 1000);  // the caller takes a day over the turn
  CleanupExpiredGames();      // on another node
  turn.CurrentTurnAlias = "Bob";
  turn.LastMoveDate = fake.Now();
  // The month-2 game was abandoned and moved, so both saves report it gone and the completed file
  // keeps the abandoned state.
  EXPECT_EQ(SaveTurn(Name("g"), claim, turn), tsGameGone);
  EXPECT_EQ(SaveWinningTurn(Name("g"), claim, turn, true), tsGameGone);
  EXPECT_EQ(Where("g"), kCompleted);
  EXPECT_EQ(Read(Completed("g")).Status, gsAbandoned);
}

TEST_F(StorageTest, AWinningTurnMovesTheGameToCompleted) {
  PutActive({.id = "g", .number = 4, .month = 6, .turn = "Bob"});
  TPvPGameState turn = Read(Active("g"));
  const TTurnStart claim = TTurnStart::Of(turn);
  turn.Status = gsCompleted;
  turn.Winner = "King Bob";
  // The final state is written and the game moved, so it leaves the caller's active list.
  ASSERT_EQ(SaveWinningTurn(Name("g"), claim, turn, true), tsSaved);
  EXPECT_EQ(Where("g"), kCompleted);
  EXPECT_EQ(Read(Completed("g")).Winner, "King Bob");
  EXPECT_TRUE(GetMyActiveGames().empty());
}

TEST_F(StorageTest, AMoveCutShortIsFinishedByTheNextExpiryPass) {
  // A node stopped after writing the final state and before the rename: the
  // game is finished but still in "active", recent and offered to nobody.
  PutActive({.id = "won", .status = gsCompleted, .month = 6, .turn = "Bob"});
  PutActive({.id = "left", .status = gsAbandoned, .month = 2});
  PutActive({.id = "going", .month = 3});
  std::string won;
  ASSERT_TRUE(ReadFileText(Active("won"), won));
  Config.DaysUntilExpire = 7;
  // won and left are already finished, so the pass moves them whatever their idle time, and going,
  // unfinished, stays; neither move is ranked, so no all-time file appears.
  CleanupExpiredGames();
  EXPECT_EQ(Where("won"), kCompleted);
  EXPECT_EQ(Where("left"), kCompleted);
  EXPECT_EQ(Where("going"), kActive);
  std::string moved;
  ASSERT_TRUE(ReadFileText(Completed("won"), moved));
  EXPECT_EQ(moved, won);  // moved as it was, not rewritten
  EXPECT_FALSE(FileExists(fake.gameDir + "qgs-pvp-alltime.dat"));
}

TEST_F(StorageTest, AWinningTurnThatCannotMoveLeavesTheGameAsItWas) {
  PutActive({.id = "g", .month = 6, .turn = "Bob"});
  std::string before;
  ASSERT_TRUE(ReadFileText(Active("g"), before));
  std::filesystem::remove_all(GetCompletedGamesDir());
  // A plain file where the completed folder should be, so the move cannot succeed.
  ASSERT_TRUE(WriteFileAtomic(fake.gameDir + "games/completed", "not a folder\n"));
  TPvPGameState turn = Read(Active("g"));
  const TTurnStart claim = TTurnStart::Of(turn);
  turn.Status = gsCompleted;
  turn.Winner = "King Bob";
  EXPECT_EQ(SaveWinningTurn(Name("g"), claim, turn, true), tsWriteFailed);
  std::string after;
  ASSERT_TRUE(ReadFileText(Active("g"), after));
  // The failed move leaves the active file exactly as before: the winning state is not written
  // there either.
  EXPECT_EQ(after, before);
}

}  // namespace
