// The sysop's commands on the in-memory file system: the command line, the
// folder check against every damage it must find, the games listing, the
// removal of a game and the nightly maintenance.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "game/common/commit.h"
#include "game/common/globals.h"
#include "game/multiplayer/online.h"
#include "game/multiplayer/storage.h"
#include "game/records/gamedata.h"
#include "game/records/scores.h"
#include "game/shell/sysop.h"
#include "support/fake_files.h"
#include "support/game_world.h"
#include "support/game_state.h"
#include "support/game_files.h"

namespace {

using Op = FakeFileSystem::Op;
// Dates count in days (fake.Now() - daysAgo), so 2 * kHour is two hours ago.
constexpr double kHour = 1.0 / 24;

// Substring test used by nearly every check on the command output.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Builds the folder in the fake file system, lets InitializeGameDirs lay out the game folders
// inside it, and resets Config so every test reads the same settings.
class SysopTest : public ::testing::Test {
 public:
  SysopTest() {
    files.AddFolder(fake.gameDir);
    InitializeGameDirs();
    Config = TConfig{};
  }
  // For example, Path("qgs.dat") is "/bbs/qgs/qgs.dat".
  std::string Path(const std::string& name) const { return fake.gameDir + name; }

  // A game of Ann (to move) and Bob, last moved daysAgo before now.
  void PutGame(const std::string& folder, const std::string& id, int32_t number, TGameStatus status,
               int32_t month, double daysAgo) {
    // The five names are Ann, her title name, Bob, his title name and the caller to move, per the
    // comment above.
    TPvPGameState s =
        TwoCallerGame(id, number, status, {"Ann", "Queen Ann", "Bob", "King Bob", "Ann"});
    s.MonthNumber = month;
    s.Player1Title = "Queen";
    s.Player2Title = "King";
    // Both dates sit daysAgo before the fake clock. The listing below puts the clock at 2026-12-09
    // 12:00, so 0.5 gives 2026-12-09 00:00.
    s.LastMoveDate = s.CreatedDate = fake.Now() - daysAgo;
    ASSERT_TRUE(s.SaveToFile(Path("games/" + folder + "/" + GameFile(id))));
  }

  // Every data file as the game itself writes it: scores and scoreboard,
  // records, the online list, and both rankings tables and a completed
  // game from an expired one.
  void PlayedFolder() {
    // Writes under Ann's alias, so the score file, records and online list each get an entry for
    // her; the alias is cleared at the end so later writes name no one.
    HoldAliasForWrite = "Ann";
    UpdateUserFile(800, 0, true);
    TGameData records;
    ASSERT_TRUE(UpdateGameData(
        [](TGameData& d) {
          bool shortest, longest;
          ApplyRecordRules(d, 3, "Queen Ann", "King Computer", shortest, longest);
        },
        records));
    UpdatePlayerOnlineStatus();
    files.Put(Path("qgs.cfg"), "Sam\nThe Keep\n10\n3\n");
    // The game idle 4 days is the one maintenance closes into a completed game. The one idle half
    // a day stays active.
    PutGame("active", "20261201120000123", 1, gsInProgress, 5, 4);
    PutGame("active", "20261208120000456", 2, gsInProgress, 2, 0.5);
    std::string out;
    // The maintenance must succeed, or the folder would not be what the game leaves behind.
    ASSERT_EQ(SysopMaintenance(out), seOk) << out;
    HoldAliasForWrite.clear();
  }

  // Clears the shared out first, so each check sees only this command's text.
  int Run(const std::vector<std::string>& args) {
    out.clear();
    return RunSysopCommand(args, out);
  }

  // The game folder "/bbs/qgs/" appears in paths such as the "the game folder /bbs/qgs/" finding
  // below.
  GamePlatform fake{"/bbs/qgs/"};
  FakeFileSystem files;
  std::string out;
};

TEST_F(SysopTest, TheCommandLine) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* shows;
  } cases[] = {
      {{"--version"}, seOk, "qgs (Verevar & Uruzodedo) version 25, updated 11/24/25\n"},
      {{"--help"}, seOk, "  --remove-game N    removes game N"},
      {{"--help"}, seOk, "  -U                 UTF-8 output"},
      {{"--games"}, seOk, "Active games: 0\n"},
      {{"--bogus"}, seUsage, "qgs: unknown command --bogus"},
      {{"--check", "now"}, seUsage, "qgs: --check takes no arguments"},
      {{"--remove-game"}, seUsage, "--remove-game takes one game number"},
      {{"--remove-game", "0"}, seUsage, "--remove-game takes one game number"},
      {{"--remove-game", "2x"}, seUsage, "--remove-game takes one game number"},
      {{"--remove-game", "1", "2"}, seUsage, "--remove-game takes one game number"},
      {{"--remove-game", "7"}, seProblem, "No game is numbered 7"},
  };
  for (const Case& c : cases) {
    // Labels each case by its first two words, enough to tell the repeated --help and
    // --remove-game cases apart.
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    EXPECT_EQ(Run(c.args), c.code);
    EXPECT_TRUE(Has(out, c.shows)) << out;
    // Sysop output carries no escape byte.
    EXPECT_EQ(out.find('\x1b'), std::string::npos);  // plain text
  }
  // After the loop, out holds only the last case, whose answer is a single line.
  EXPECT_EQ(Count(out, "\n"), 1u);
  // None of these commands waits for a key.
  EXPECT_EQ(fake.waits, 0);  // no key is ever waited for

  std::vector<std::string> words = {"qgs", "--check"};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  // Only a recognised sysop word as the first argument counts. BBS-style arguments, a lone "-" and
  // a bare program name (argc 1) go to the game instead.
  EXPECT_TRUE(IsSysopCommand(2, argv.data()));
  for (const char* bbs : {"-L", "/?", "-D/bbs/node1/door32.sys", "-"}) {
    words[1] = bbs;
    argv[1] = words[1].data();
    EXPECT_FALSE(IsSysopCommand(2, argv.data())) << bbs;
  }
  EXPECT_FALSE(IsSysopCommand(1, argv.data()));
}

TEST_F(SysopTest, WhatTheGameWritesChecksHealthyAndTheCheckLeavesNothing) {
  PlayedFolder();
  const std::vector<std::string> before = files.FilePaths();
  ASSERT_EQ(SysopCheck(out), seOk) << out;
  EXPECT_FALSE(Has(out, "PROBLEM")) << out;
  EXPECT_TRUE(Has(out, "ok      qgs-pvp-alltime.dat: ")) << out;
  EXPECT_TRUE(Has(out, "ok      games/completed: 1 game file that read whole\n")) << out;
  EXPECT_TRUE(Has(out, "ok      locks: this file system grants them\n")) << out;
  EXPECT_TRUE(Has(out, "\nNo problems found.\n")) << out;
  // The check only reads: the file list is unchanged and every lock it took has been released.
  EXPECT_EQ(files.FilePaths(), before);
  EXPECT_TRUE(files.HeldLocks().empty());
}

TEST_F(SysopTest, TheCheckShowsTheLogsLastLines) {
  std::string log;
  // Twelve lines, each carrying an escape sequence.
  for (int i = 1; i <= 12; ++i) log += "line " + std::to_string(i) + "\x1b[2J\n";
  files.Put(Path("qgs.log"), log);
  ASSERT_EQ(SysopCheck(out), seOk) << out;
  EXPECT_TRUE(Has(out, "qgs.log, 12 lines; the last 10:\n  line 3[2J\n  line 4[2J\n")) << out;
  EXPECT_TRUE(Has(out, "  line 12[2J\nNo problems found.\n")) << out;
  EXPECT_FALSE(Has(out, "line 2[")) << out;
}

// Active games are listed before completed ones. Expiry is three days after the last move and
// deletion seven days after: 2026-12-09 00:00 expires 2026-12-12 00:00, and 2026-12-07 12:00 is
// deleted 2026-12-14 12:00.
TEST_F(SysopTest, TheGamesActiveThenCompleted) {
  files.Put(Path("qgs.cfg"), "Sam\nThe Keep\n10\n3\n");
  PutGame("completed", "20261201120000123", 1, gsCompleted, 5, 2);
  PutGame("active", "20261208120000456", 2, gsInProgress, 4, 0.5);
  // Only one caller has joined, so it shows as waiting with an open seat.
  TPvPGameState open =
      TwoCallerGame("20261209110000789", 3, gsWaitingForPlayers, {"Cy", "Cy", "", "", ""});
  open.LastMoveDate = fake.Now() - kHour;
  ASSERT_TRUE(open.SaveToFile(Path("games/active/") + GameFile(open.GameID)));
  // The saved game is read back, given a winner and saved again, so the listing shows "won by King
  // Bob".
  TPvPGameState won = ReadGame(Path("games/completed/game_20261201120000123.dat"));
  won.Winner = "King Bob";
  ASSERT_TRUE(won.SaveToFile(Path("games/completed/game_20261201120000123.dat")));

  EXPECT_EQ(Run({"--games"}), seOk);
  EXPECT_EQ(
      out,
      "Active games: 2\n"
      "  #2  in progress; Ann (Queen Ann) vs Bob (King Bob); Ann to move; month 4; "
      "last move 2026-12-09 00:00; expires 2026-12-12 00:00; "
      "games/active/game_20261208120000456.dat\n"
      "  #3  waiting for an opponent; Cy vs (open seat); month 1; last move 2026-12-09 11:00; "
      "expires 2026-12-12 11:00; games/active/game_20261209110000789.dat\n"
      "Completed games: 1\n"
      "  #1  completed, won by King Bob; Ann (Queen Ann) vs Bob (King Bob); month 5; "
      "last move 2026-12-07 12:00; deleted 2026-12-14 12:00; "
      "games/completed/game_20261201120000123.dat\n");
}

TEST_F(SysopTest, RemoveAGameUnderTheStoreLockThroughTheChangeRecordCreditingNobody) {
  PutGame("active", "20261208120000456", 2, gsInProgress, 6, 0.5);
  PutGame("completed", "20261201120000123", 3, gsCompleted, 5, 2);
  PutGame("active", "20261208130000001", 4, gsInProgress, 2, 0.5);
  PutGame("completed", "20261101130000001", 4, gsCompleted, 2, 30);
  files.stepLog.clear();

  // The first file step touches qgs-commit.dat, so the change record is written before the game
  // file goes, and the removal is logged as node 0 "(sysop)".
  EXPECT_EQ(Run({"--remove-game", "2"}), seOk);
  EXPECT_EQ(out, "Removed game #2: games/active/game_20261208120000456.dat (no one credited)\n");
  EXPECT_FALSE(files.IsFile(Path("games/active/game_20261208120000456.dat")));
  EXPECT_TRUE(Has(files.stepLog.front(), "qgs-commit.dat")) << files.stepLog.front();
  EXPECT_TRUE(Has(files.GetOr(Path("qgs.log")),
                  "node 0 \"(sysop)\": Removed game #2 (games/active/game_20261208120000456.dat) "
                  "at the sysop's command\n"));
  // Removing a completed game credits no one, so neither rankings table is created.
  EXPECT_EQ(Run({"--remove-game", "3"}), seOk);
  EXPECT_FALSE(files.IsFile(Path("games/completed/game_20261201120000123.dat")));
  for (const char* table : {"qgs-pvp-monthly.dat", "qgs-pvp-alltime.dat"})
    EXPECT_FALSE(files.IsFile(Path(table))) << table;

  EXPECT_EQ(Run({"--remove-game", "2"}), seProblem);
  EXPECT_EQ(out, "No game is numbered 2 (qgs --games lists them)\n");
  // Two files hold game #4, so the command refuses rather than pick one.
  EXPECT_EQ(Run({"--remove-game", "4"}), seProblem);
  EXPECT_EQ(out,
            "Several files hold game #4; nothing removed:\n"
            "  games/active/game_20261208130000001.dat\n"
            "  games/completed/game_20261101130000001.dat\n");
  files.FailAlways(Op::Lock, EIO);
  EXPECT_EQ(Run({"--remove-game", "4"}), seProblem);
  EXPECT_TRUE(Has(out, "Could not lock the games store: Input/output error; nothing removed"));
  files.ClearFaults();
  // A change record that cannot be written: nothing is removed.
  PutGame("active", "20261208140000001", 5, gsInProgress, 2, 0.5);
  // When the change record cannot be written, the game file stays and no lock is left held.
  files.Fail(Op::Write, ENOSPC);
  EXPECT_EQ(Run({"--remove-game", "5"}), seProblem);
  EXPECT_EQ(out, "Could not remove game #5: No space left on device (see qgs.log)\n");
  EXPECT_TRUE(files.IsFile(Path("games/active/game_20261208140000001.dat")));
  EXPECT_TRUE(files.HeldLocks().empty());
}

TEST_F(SysopTest, MaintenanceRunsTheExpiryPassThenTidiesUpAndSaysWhatItDid) {
  files.Put(Path("qgs.cfg"), "Sam\nThe Keep\n10\n3\n");
  // Games #1 and #2 differ only in id and month (5 against 2), and the report shows one won by
  // King Bob and the other abandoned.
  PutGame("active", "20261201120000123", 1, gsInProgress, 5, 4);    // Ann forfeits
  PutGame("active", "20261202120000123", 2, gsInProgress, 2, 4);    // abandoned
  PutGame("active", "20261208120000456", 3, gsInProgress, 6, 0.5);  // kept
  // Eight days idle is past the seven days a completed game is kept, so the game is deleted; its
  // last move, 2026-12-01 12:00, is eight days before the clock.
  PutGame("completed", "20261101120000123", 4, gsCompleted, 9, 8);  // deleted
  files.Put(Path("qgs.dat.tmp.aB3dE6"), "half");
  // Two hours old is enough for the tidy-up to count the temporary file as stale.
  files.Touch(Path("qgs.dat.tmp.aB3dE6"), fake.Now() - 2 * kHour);

  EXPECT_EQ(Run({"--maintenance"}), seOk);
  EXPECT_EQ(out,
            "Expiry pass (games idle 3 days or more; completed games kept 7 days):\n"
            "  game #1 (games/active/game_20261201120000123.dat): moved to completed, "
            "completed, won by King Bob\n"
            "  game #2 (games/active/game_20261202120000123.dat): moved to completed, abandoned\n"
            "  game #4 (games/completed/game_20261101120000123.dat): deleted, last move "
            "2026-12-01 12:00\n"
            "Tidy-up of leftovers:\n"
            "  removed 1 stale temporary file\n");
  // Only the forfeit credits Bob in the all-time table.
  EXPECT_TRUE(Has(files.GetOr(Path("qgs-pvp-alltime.dat")), "Bob\nKing Bob\n1\n1\n0\n"));
  EXPECT_TRUE(files.IsFile(Path("games/active/game_20261208120000456.dat")));
  EXPECT_TRUE(files.TempFiles().empty());

  // A second run finds nothing left, so maintenance can be repeated.
  EXPECT_EQ(Run({"--maintenance"}), seOk);
  EXPECT_EQ(out,
            "Expiry pass (games idle 3 days or more; completed games kept 7 days):\n"
            "  nothing to do\n"
            "Tidy-up of leftovers:\n"
            "  nothing to do\n");
}

// A stale game, an unreadable change record and renames that always fail: maintenance reports both
// problems, returns seProblem and still releases every lock.
TEST_F(SysopTest, MaintenanceThatCannotCloseAStaleGameOrFinishAChangeSaysSo) {
  PutGame("active", "20261201120000123", 1, gsInProgress, 2, 8);
  files.Put(Path("qgs-commit.dat"), "damaged beyond reading\n");
  files.FailAlways(Op::Rename, EIO);
  EXPECT_EQ(Run({"--maintenance"}), seProblem);
  EXPECT_TRUE(Has(out,
                  "  Problem: game #1 (games/active/game_20261201120000123.dat) is stale but "
                  "was not closed (see qgs.log)\n"))
      << out;
  EXPECT_TRUE(Has(out, "  Problem: a change record is still there")) << out;
  EXPECT_TRUE(files.HeldLocks().empty());
}

// A damage of the folder, and the line that must report it.
struct Damage {
  // Becomes the test's name through the instantiation below.
  const char* name;
  // Applied after PlayedFolder, so each damage lands on a folder that otherwise checks healthy.
  std::function<void(SysopTest&)> damage;
  const char* finding;
  // Two cases set seOk because their finding is a note rather than a problem.
  int code = seProblem;
};

// Makes gtest print a parameter by its name instead of its bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class SysopDamageTest : public SysopTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(SysopDamageTest, TheCheckFindsIt) {
  PlayedFolder();
  // The damage must come after PlayedFolder, or the played folder would overwrite it.
  GetParam().damage(*this);
  EXPECT_EQ(SysopCheck(out), GetParam().code) << out;
  EXPECT_TRUE(Has(out, GetParam().finding)) << out;
  // Locks are released even when the check finds a problem.
  EXPECT_TRUE(files.HeldLocks().empty());
}

const Damage kDamages[] = {
    {"link_at_a_data_file",
     [](SysopTest& t) { t.files.Plant(t.Path("qgs-online.dat"), FakeFileSystem::Planted::Link); },
     "PROBLEM qgs-online.dat: a symbolic link where a data file goes"},
    {"fifo_at_a_game_file",
     [](SysopTest& t) {
       t.files.Plant(t.Path("games/active/game_20261209000000001.dat"),
                     FakeFileSystem::Planted::Fifo);
     },
     "PROBLEM games/active/game_20261209000000001.dat: a FIFO where a game file goes"},
    {"folder_at_a_data_file",
     [](SysopTest& t) {
       t.files.Remove(t.Path("qgs.dat"));
       t.files.AddFolder(t.Path("qgs.dat"));
     },
     "PROBLEM qgs.dat: a folder where a data file goes"},
    {"link_at_a_games_folder",
     [](SysopTest& t) { t.files.MarkOther(t.Path("games/completed"), "a symbolic link"); },
     "PROBLEM games/completed: a symbolic link where a folder goes"},
    {"unreadable_data_file", [](SysopTest& t) { t.files.FailAlways(Op::Read, EACCES); },
     "PROBLEM qgs.dat: cannot be read: Permission denied"},
    {"oversized_data_file",
     [](SysopTest& t) { t.files.Put(t.Path("qgs-pvp-alltime.dat"), std::string(9 << 20, '1')); },
     "PROBLEM qgs-pvp-alltime.dat: 9437184 bytes, beyond the 8388608 bytes"},
    {"records_cut_short", [](SysopTest& t) { t.files.Put(t.Path("qgs.dat"), "3\nA\nB\n"); },
     "PROBLEM qgs.dat: does not read as it should: 3 lines where there are 9"},
    {"rankings_cut_short",
     [](SysopTest& t) {
       const std::string table = t.files.Get(t.Path("qgs-pvp-monthly.dat"));
       t.files.Put(t.Path("qgs-pvp-monthly.dat"), table.substr(0, table.size() / 2));
     },
     "PROBLEM qgs-pvp-monthly.dat: does not read as it should: "},
    {"scores_number_damaged",
     [](SysopTest& t) {
       std::string scores = t.files.Get(t.Path("qgs-user.dat"));
       scores.replace(scores.rfind("800"), 3, "eight");
       t.files.Put(t.Path("qgs-user.dat"), scores);
     },
     "PROBLEM qgs-user.dat: does not read as it should: line 6 is not a number"},
    {"online_list_without_a_date",
     [](SysopTest& t) { t.files.Put(t.Path("qgs-online.dat"), "Ann\nyesterday\n"); },
     "PROBLEM qgs-online.dat: does not read as it should: line 2 is not a date and time"},
    {"configuration_not_a_number",
     [](SysopTest& t) { t.files.Put(t.Path("qgs.cfg"), "Sam\nThe Keep\nten\n3\n"); },
     "PROBLEM qgs.cfg: does not read as it should: line 3 (the games limit) is not a number"},
    {"game_file_not_a_game",
     [](SysopTest& t) { t.files.Put(t.Path("games/active/game_1.dat"), "hello\n"); },
     "PROBLEM games/active/game_1.dat: does not read as a game file: line 1 is not"},
    {"data_file_this_user_cannot_replace",
     [](SysopTest& t) { t.files.MarkNotReplaceable(t.Path("qgs-pvp-monthly.dat")); },
     "PROBLEM qgs-pvp-monthly.dat: this user cannot replace it"},
    {"lock_file_this_user_cannot_open_for_writing",
     [](SysopTest& t) {
       // The lock file exists but cannot be opened for writing. That is only a note, since the
       // lock is then taken read-only.
       t.files.Put(t.Path("qgs.dat.lock"), "");
       t.files.MarkNotWritable(t.Path("qgs.dat.lock"));
     },
     "note    qgs.dat.lock: this user cannot open it for writing; its lock is taken read-only",
     seOk},
    {"lock_file_a_link",
     [](SysopTest& t) { t.files.MarkOther(t.Path("games/store.lock"), "a device"); },
     "PROBLEM games/store.lock: a device where a lock file goes"},
    {"locks_refused", [](SysopTest& t) { t.files.FailAlways(Op::Lock, ENOLCK); },
     "PROBLEM locks: this file system refuses them: No locks available"},
    {"leftover_change_record",
     [](SysopTest& t) { t.files.Put(t.Path("qgs-commit.dat"), "put qgs.dat\n"); },
     "PROBLEM qgs-commit.dat: a leftover change record, from 2026-12-09 12:00"},
    {"damaged_record_set_aside",
     [](SysopTest& t) { t.files.Put(t.Path("qgs-commit.dat.damaged"), "garbage"); },
     "PROBLEM qgs-commit.dat.damaged: a damaged change record set aside"},
    {"game_folder_not_writable", [](SysopTest& t) { t.files.Fail(Op::Write, EROFS); },
     "PROBLEM the game folder /bbs/qgs/: this user cannot write here: Read-only file system"},
    {"stale_temporary_file",
     [](SysopTest& t) {
       // Three hours old; the check only notes it and leaves it in place.
       t.files.Put(t.Path("games/active/game_2.dat.tmp.aB3dE6"), "half");
       t.files.Touch(t.Path("games/active/game_2.dat.tmp.aB3dE6"), t.fake.Now() - 3 * kHour);
     },
     "note    games/active/game_2.dat.tmp.aB3dE6: a stale temporary file (3 hours old)", seOk},
};

// Each case's name becomes its test name, such as
// Folder/SysopDamageTest.TheCheckFindsIt/oversized_data_file.
INSTANTIATE_TEST_SUITE_P(Folder, SysopDamageTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
