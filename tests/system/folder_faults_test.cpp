// The built qgs on a file system that fails now and then. A stale
// Multiplayer game (past month 3, so the expiry pass closes it with a
// forfeit and ranks it) waits beside both rankings tables; a caller enters
// the Multiplayer menu, which runs the expiry pass, under
// tools/fail_call.cpp, which fails one chosen call of one named file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/common/datafile.h"
#include "game/common/datetime.h"
#include "game/multiplayer/gamestate.h"
#include "game/multiplayer/rankings.h"
#include "support/door32_caller.h"
#include "support/game_files.h"

namespace {

namespace fs = std::filesystem;

const std::string kGameId = "20261201120000123";
const std::string kGameFile = "game_" + kGameId + ".dat";

std::string Text(const fs::path& path) {
  std::string text;
  ReadFileText(path.string(), text);
  return text;
}
void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Games credited to each alias: Alpha, Beta, and four who did not play.
std::string AllTime(int32_t alpha, int32_t beta) {
  TPvPRankings table;
  const std::vector<std::pair<std::string, int32_t>> players = {
      {"Alpha", alpha}, {"Beta", beta}, {"Gamma", 4}, {"Delta", 3}, {"Eps", 2}, {"Zeta", 1}};
  for (const auto& [alias, games] : players) {
    for (int32_t g = 0; g < games; ++g) table.UpdatePlayer(alias, alias, g % 2 == 0, 100, 7);
  }
  return table.ToText("");
}

int32_t Games(const std::string& tableText, const std::string& alias) {
  TPvPRankings table;
  table.LoadFromText(tableText);
  const int32_t i = table.FindPlayer(alias);
  return i < 0 ? -1 : table.GetPlayer(i).TotalGames;
}

class FolderFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qgs-faults-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    fs::create_directories(dir / "games" / "active");
    fs::create_directories(dir / "games" / "completed");
    fs::copy_file(QGS_BINARY, dir / "qgs");
    Write(dir / "qgs.cfg", "Sysop\nFault BBS\n10\n3\n");
    TPvPGameState s = TwoCallerGame(kGameId, 4, gsInProgress,
                                    {"Alpha", "Alpha the Bold", "Beta", "Beta the Slow", "Beta"});
    s.MonthNumber = 6;
    s.Player1Title = "King";
    s.Player2Title = "Queen";
    s.Player1Kastle = s.Player2Kastle = 100;
    s.LastTurnActions = {"[TEXT:Alpha passed]"};
    s.CreatedDate = Now() - 9;
    s.LastMoveDate = Now() - 5;
    s.TimeoutDate = s.LastMoveDate + 7;
    Write(dir / "games" / "active" / kGameFile, s.ToText());
    Write(dir / "qgs-pvp-monthly.dat", "0\n");
    allTimeBefore = AllTime(10, 8);
    Write(dir / "qgs-pvp-alltime.dat", allTimeBefore);
  }
  void TearDown() override {
    std::error_code ec;
    if (!HasFailure()) fs::remove_all(dir, ec);
  }

  // A caller into the Multiplayer menu and out again, with env.
  void EnterMultiplayer(const std::string& alias, int node, std::vector<std::string> env = {}) {
    Door32Caller caller(dir, alias, alias, node, std::move(env));
    ASSERT_TRUE(caller.Answer("] to continue. -=> ", "\r") && caller.Answer("[Y/N] -=> ", "N") &&
                caller.Answer("Select option: ", "M") && caller.Answer("C,J,P,V,R,W,Q -=> ", "Q") &&
                caller.Answer("Select option: ", "Q") && caller.Await("Returning to "))
        << caller.Screen();
    const int status = caller.Wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::vector<std::string> Shim(std::vector<std::string> settings) {
    settings.insert(settings.begin(), std::string("LD_PRELOAD=") + QGS_FAIL_SHIM);
    return settings;
  }
  bool Active() const { return fs::exists(dir / "games" / "active" / kGameFile); }
  bool Completed() const { return fs::exists(dir / "games" / "completed" / kGameFile); }

  fs::path dir;
  std::string allTimeBefore;
};

// The all-time table fails its read with EIO under the forfeit's change:
// the table keeps its six players, the game stays in "active" uncredited,
// and qgs.log names the file. The next caller makes the change whole.
TEST_F(FolderFaultsTest, ATableThatFailsItsReadIsNeitherWipedNorCreditedInHalf) {
  EnterMultiplayer("First", 1, Shim({"QGS_FAIL_READ=qgs-pvp-alltime.dat"}));
  EXPECT_EQ(Text(dir / "qgs-pvp-alltime.dat"), allTimeBefore);
  EXPECT_TRUE(Active() && !Completed());
  EXPECT_EQ(Games(Text(dir / "qgs-pvp-monthly.dat"), "Alpha"), -1);
  EXPECT_NE(Text(dir / "qgs.log")
                .find("Could not read " + (dir / "qgs-pvp-alltime.dat").string() +
                      ": Input/output error"),
            std::string::npos)
      << Text(dir / "qgs.log");

  EnterMultiplayer("Second", 2);
  EXPECT_TRUE(Completed() && !Active());
  const std::string allTime = Text(dir / "qgs-pvp-alltime.dat");
  EXPECT_EQ(Games(allTime, "Alpha"), 11);
  EXPECT_EQ(Games(allTime, "Beta"), 9);
  EXPECT_EQ(Games(allTime, "Zeta"), 1);
  EXPECT_EQ(Games(Text(dir / "qgs-pvp-monthly.dat"), "Alpha"), 1);
}

// A change left by a stopped node that cannot be finished yet (its rename
// fails): the forfeit is refused and takes nothing of the leftover's with
// it; the next caller finishes the leftover, then makes the forfeit, and
// each credit counts once.
TEST_F(FolderFaultsTest, AChangeBesideAnUnfinishedLeftoverLeavesItsTemporaryFilesAlone) {
  const std::string leftover = AllTime(10, 9);  // Beta's game of another node
  Write(dir / "qgs-pvp-alltime.dat.tmp.commit", leftover);
  Write(dir / "qgs-commit.dat",
        "# QGS change\nput\nqgs-pvp-alltime.dat.tmp.commit\nqgs-pvp-alltime.dat\nend\n");

  EnterMultiplayer("First", 1, Shim({"QGS_FAIL_RENAME=qgs-pvp-alltime.dat.tmp.commit"}));
  EXPECT_EQ(Text(dir / "qgs-pvp-alltime.dat.tmp.commit"), leftover);
  EXPECT_EQ(Text(dir / "qgs-pvp-alltime.dat"), allTimeBefore);
  EXPECT_TRUE(Active() && !Completed());

  EnterMultiplayer("Second", 2);
  EXPECT_FALSE(fs::exists(dir / "qgs-commit.dat"));
  EXPECT_TRUE(Completed() && !Active());
  const std::string allTime = Text(dir / "qgs-pvp-alltime.dat");
  EXPECT_EQ(Games(allTime, "Alpha"), 11);
  EXPECT_EQ(Games(allTime, "Beta"), 10);
}

// After chmod 0660 on the tables the forfeit leaves them 0660; the game
// file new in "completed" gets what the umask gives.
TEST_F(FolderFaultsTest, TablesReplacedByAChangeKeepTheirModes) {
  for (const char* name : {"qgs-pvp-monthly.dat", "qgs-pvp-alltime.dat"}) {
    fs::permissions(dir / name, fs::perms(0660));
  }
  EnterMultiplayer("First", 1);
  ASSERT_TRUE(Completed());
  const mode_t mask = umask(0);
  umask(mask);
  for (const char* name : {"qgs-pvp-monthly.dat", "qgs-pvp-alltime.dat"}) {
    EXPECT_EQ(static_cast<unsigned>(fs::status(dir / name).permissions()), 0660u) << name;
  }
  EXPECT_EQ(
      static_cast<unsigned>(fs::status(dir / "games" / "completed" / kGameFile).permissions()),
      0666u & ~mask);
}

}  // namespace
