// The sysop's commands of the built qgs, run from a shell in a door folder
// as a sysop (or the BBS's nightly event) would: output, exit codes, and
// what each leaves in the folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/multiplayer/gamestate.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  int code = -1;
  std::string out;
};

// Runs the folder's qgs with args, standard input closed; a command that
// waits for anything is stopped after 20 s.
Result RunQgs(const fs::path& folder, const std::vector<std::string>& args) {
  int pipeFds[2];
  // If the pipe cannot be made, the default Result comes back: code -1 and no output.
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    // Standard output and standard error share one pipe, so out holds both streams in the order
    // they were written.
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    // With descriptor 0 closed, any read of standard input fails at once instead of waiting for a
    // key.
    close(0);
    // Running from the root folder shows that qgs finds its game folder from its own path and not
    // from the working directory, which is what the help text checked below states.
    if (chdir("/") != 0) _exit(126);
    // SIGALRM's default action ends the process, so a command that hangs reports code 128 + 14 =
    // 142 rather than blocking the test.
    alarm(20);  // kept across exec
    const std::string exe = (folder / "qgs").string();
    std::vector<std::string> words = {exe};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers point into words, which must stay alive until execv replaces the process.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    // Reached only when execv fails, for example when the copied binary is missing or not
    // executable.
    _exit(127);
  }
  // The parent must drop its write end, or the read loop never sees end of file and waits forever.
  close(pipeFds[1]);
  Result r;
  char buf[4096];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) r.out.append(buf, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A normal exit gives its status; a signal gives 128 plus its number, as a shell reports it.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SysopCommands : public ::testing::Test {
 protected:
  SysopCommands() {
    char tmpl[] = "/tmp/qgs-sysop-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so tmpl then holds the new folder's name.
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    door_ = tmpl;
    // The copy makes the temporary folder qgs's own folder, which the help text names as the game
    // folder.
    fs::copy_file(QGS_BINARY, door_ / "qgs");
  }
  ~SysopCommands() override {
    std::error_code ec;
    // After a failure the folder is left on disk so its contents can be inspected.
    if (!::testing::Test::HasFailure()) fs::remove_all(door_, ec);
  }

  // A game of Ann (to move) and Bob in month 5, its last move daysAgo.
  void PutGame(const std::string& id, int32_t number, double daysAgo) {
    TPvPGameState s;
    s.GameID = id;
    s.GameNumber = number;
    s.GameType = gtMultiplayer;
    s.Status = gsInProgress;
    s.MaxPlayers = s.CurrentPlayers = 2;
    s.Player1Alias = "Ann";
    s.Player1DisplayName = "Queen Ann";
    s.Player1Title = "Queen";
    s.Player2Alias = "Bob";
    s.Player2DisplayName = "King Bob";
    s.Player2Title = "King";
    s.CurrentTurnAlias = "Ann";
    s.MonthNumber = 5;
    s.TurnOrder[0] = 1;
    s.TurnOrder[1] = 2;
    const double now = RealNowDays();
    // Both dates are set to the same moment, so the game's age is exactly daysAgo.
    s.CreatedDate = s.LastMoveDate = now - daysAgo;
    fs::create_directories(door_ / "games/active");
    std::ofstream(door_ / "games/active" / ("game_" + id + ".dat")) << s.ToText();
  }

  // The local time now as the door counts it (days since 1899-12-30).
  static double RealNowDays() {
    const time_t t = time(nullptr);
    tm local{};
    localtime_r(&t, &local);
    // The offset tm_gmtoff turns UTC seconds into local seconds, and 25569 moves the day count
    // onto the door's epoch. For example, t = 86400 with a one-hour offset gives 25569 +
    // 90000/86400 ≈ 25570.04.
    return 25569.0 + static_cast<double>(t + local.tm_gmtoff) / 86400.0;
  }

  fs::path door_;
};

TEST_F(SysopCommands, EachCommandFromAShellInADoorFolder) {
  Result r = RunQgs(door_, {"--version"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "qgs (Verevar & Uruzodedo) version 25, updated 11/24/25\n");

  r = RunQgs(door_, {"--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(Has(r.out, "  --maintenance      the expiry pass")) << r.out;
  EXPECT_TRUE(Has(r.out, "The game folder is the folder qgs is in: " + door_.string() + "/\n"));

  r = RunQgs(door_, {"--frobnicate"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(Has(r.out, "unknown command --frobnicate")) << r.out;

  r = RunQgs(door_, {"--check"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "ok      locks: this file system grants them\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "No problems found.\n")) << r.out;

  std::ofstream(door_ / "qgs.cfg") << "Sam\nThe Keep\n10\n3\n";
  // The five-day-old game is the one maintenance is expected to forfeit; the other, a tenth of a
  // day old, stays in play.
  PutGame("20261201120000123", 1, 5);    // stale: Ann forfeits
  PutGame("20261212120000456", 2, 0.1);  // in play
  r = RunQgs(door_, {"--games"});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(Has(r.out,
                  "Active games: 2\n  #1  in progress; Ann (Queen Ann) vs Bob (King Bob); "
                  "Ann to move; month 5; last move "))
      << r.out;
  EXPECT_TRUE(Has(r.out, "games/active/game_20261212120000456.dat\nCompleted games: 0\n"));

  r = RunQgs(door_, {"--maintenance"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out,
                  "  game #1 (games/active/game_20261201120000123.dat): moved to "
                  "completed, completed, won by King Bob\n"))
      << r.out;
  EXPECT_TRUE(fs::exists(door_ / "games/completed/game_20261201120000123.dat"));
  // Once maintenance forfeits game 1, Bob's all-time record holds one game and one win.
  EXPECT_TRUE(Has(Text(door_ / "qgs-pvp-alltime.dat"), "Bob\nKing Bob\n1\n1\n0\n"));

  r = RunQgs(door_, {"--remove-game", "2"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(fs::exists(door_ / "games/active/game_20261212120000456.dat"));
  // A successful removal leaves no change record behind.
  EXPECT_FALSE(fs::exists(door_ / "qgs-commit.dat"));
  EXPECT_TRUE(Has(Text(door_ / "qgs.log"), "\"(sysop)\": Removed game #2"))
      << Text(door_ / "qgs.log");
  r = RunQgs(door_, {"--remove-game", "2"});
  // When no game matches the number, the command exits with 1 and writes only the message.
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "No game is numbered 2 (qgs --games lists them)\n");

  r = RunQgs(door_, {"--check"});
  EXPECT_EQ(r.code, 0) << r.out;
  // The log's single line is the one the sysop's removal wrote.
  EXPECT_TRUE(Has(r.out, "qgs.log, 1 line:\n")) << r.out;
}

// The damages the check must find, planted as anyone who may write to the
// folder could plant them; the check follows no link and waits on no FIFO.
TEST_F(SysopCommands, TheCheckFindsWhatIsPlantedInTheFolder) {
  ASSERT_EQ(RunQgs(door_, {"--maintenance"}).code, 0);  // the games folders
  const fs::path outside = door_.string() + "-outside";
  // Opening a FIFO for reading blocks until there is a writer. If the check did that, the alarm
  // would end it with 142 instead of 1.
  ASSERT_EQ(mkfifo((door_ / "qgs-online.dat").c_str(), 0666), 0);
  fs::create_symlink(outside, door_ / "qgs.dat.lock");
  fs::create_symlink(outside, door_ / "qgs-best.asc");
  fs::create_directory(door_ / "qgs.dat");
  std::ofstream(door_ / "qgs-commit.dat") << "put qgs-user.dat\n";
  std::ofstream(door_ / "qgs-pvp-alltime.dat") << "2\nBob\n";
  const fs::path temp = door_ / "games/active/game_1.dat.tmp.aB3dE6";
  std::ofstream(temp) << "half";
  // The file is backdated two hours so that it counts as stale.
  fs::last_write_time(temp, fs::file_time_type::clock::now() - std::chrono::hours(2));

  const Result r = RunQgs(door_, {"--check"});
  // Exit code 1 means problems were found. The stale temporary file is reported as a note and is
  // not counted, so six problems are expected.
  EXPECT_EQ(r.code, 1) << r.out;
  for (const char* finding : {
           "PROBLEM qgs-online.dat: a FIFO where a data file goes",
           "PROBLEM qgs.dat.lock: a symbolic link where a lock file goes",
           "PROBLEM qgs-best.asc: a symbolic link where a data file goes",
           "PROBLEM qgs.dat: a folder where a data file goes",
           "PROBLEM qgs-commit.dat: a leftover change record",
           "PROBLEM qgs-pvp-alltime.dat: does not read as it should: 2 players announced",
           "note    games/active/game_1.dat.tmp.aB3dE6: a stale temporary file (2 hours old)",
           "6 problems found.\n",
       }) {
    EXPECT_TRUE(Has(r.out, finding)) << finding << "\n" << r.out;
  }
  EXPECT_FALSE(fs::exists(outside));
}

}  // namespace
