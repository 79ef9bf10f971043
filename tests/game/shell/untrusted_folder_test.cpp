// The game folder is shared with whoever else may write to it, so nothing
// found there is trusted: a link, FIFO or folder where a file should be is
// never followed nor waited on, and a file larger than any the game writes
// is damaged, never read whole nor rewritten from a part. Each is logged
// once.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "doorkit/door.h"
#include "doorkit/filesystem.h"
#include "game/common/globals.h"
#include "game/multiplayer/online.h"
#include "game/multiplayer/storage.h"
#include "game/records/scores.h"
#include "game/shell/config.h"
#include "game/common/sysoplog.h"
#include "support/fake_files.h"
#include "support/game_state.h"

namespace {

class UntrustedFolderTest : public ::testing::Test {
 protected:
  UntrustedFolderTest() {
    files.AddFolder(fake.gameDir);
    InitializeGameDirs();
    DoorSession.PipeWrite = false;
    HoldAliasForWrite = "Bob";
  }
  std::string Path(const std::string& name) const { return fake.gameDir + name; }
  std::string Log() const { return files.GetOr(Path("qgs.log")); }
  // The log's lines that hold text.
  size_t LogLines(const std::string& text) const {
    size_t n = 0;
    const std::string log = Log();
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

  GamePlatform fake{"/bbs/qgs/"};
  FakeFileSystem files;
};

TEST_F(UntrustedFolderTest, AFileLargerThanTheBoundIsDamagedNeitherSentNorRewrittenAndLoggedOnce) {
  const std::string big(kMaxReadBytes + 1, 'x');
  files.Put(Path("qgs-online.dat"), big);
  files.Put(Path("qgs-best.asc"), big);

  UpdatePlayerOnlineStatus();
  UpdatePlayerOnlineStatus();
  EXPECT_TRUE(files.Get(Path("qgs-online.dat")) == big) << "rewritten";
  ShowScoreboard(true);
  const std::string screen = fake.TakeOut();
  EXPECT_LT(screen.size(), 100u);
  EXPECT_NE(screen.find("* Error reading scoreboard file *"), std::string::npos) << screen;

  EXPECT_EQ(LogLines("Damaged file (larger than 8388608 bytes) left as it is: " +
                     Path("qgs-online.dat") + ": File too large"),
            1u)
      << Log();
  EXPECT_EQ(LogLines("Damaged file (larger than 8388608 bytes) left as it is: " +
                     Path("qgs-best.asc") + ": File too large"),
            1u)
      << Log();
}

TEST_F(UntrustedFolderTest, AGameFolderThisUserCannotWriteIsReportedAtStartUp) {
  ReportUnwritableGameDir();
  EXPECT_EQ(Log(), "");
  files.MarkNotWritable(fake.gameDir);
  ReportUnwritableGameDir();
  EXPECT_EQ(Log(), SysopLogLine("Cannot write the game folder " + fake.gameDir +
                                    ": no result, score or game can be kept",
                                "") +
                       "\n");
}

TEST_F(UntrustedFolderTest, ConfigurationValuesOutOfRangeGiveWayToTheirDefaultsAndAreLogged) {
  files.Put(Path("qgs.cfg"), "Sam\nThe Keep\n-3\n0\n");
  Config = ReadConfig();
  EXPECT_EQ(Config.MaxGames, 10);
  EXPECT_EQ(Config.DaysUntilExpire, 7);
  EXPECT_EQ(LogLines("qgs.cfg: the games limit -3 is out of range; using 10\n"), 1u) << Log();
  EXPECT_EQ(LogLines("qgs.cfg: the days until a game expires 0 is out of range; using 7\n"), 1u)
      << Log();

  files.Remove(Path("qgs.log"));
  files.Put(Path("qgs.cfg"), "Sam\nThe Keep\n0\n1\n");  // no games, a day: the sysop's choice
  Config = ReadConfig();
  EXPECT_EQ(Config.MaxGames, 0);
  EXPECT_EQ(Config.DaysUntilExpire, 1);
  EXPECT_EQ(Log(), "");
}

TEST_F(UntrustedFolderTest, ALinkOrFifoWhereAFileShouldBeIsLeftAloneAndLoggedOnce) {
  using Planted = FakeFileSystem::Planted;
  const std::pair<const char*, std::function<void()>> uses[] = {
      {"qgs-online.dat", UpdatePlayerOnlineStatus},
      {"qgs-online.dat.lock", UpdatePlayerOnlineStatus},
      {"qgs-best.asc", [] { ShowScoreboard(true); }},
      {"qgs.cfg", [] { Config = ReadConfig(); }},
  };
  for (Planted what : {Planted::Link, Planted::Fifo}) {
    for (const auto& [name, use] : uses) {
      SCOPED_TRACE(std::string(name) + (what == Planted::Link ? ", a link" : ", a FIFO"));
      files.Plant(Path(name), what);
      use();
      use();
      EXPECT_TRUE(files.IsPlanted(Path(name)));
      EXPECT_EQ(LogLines("Not a plain file (a link, FIFO, device or folder), left alone: " +
                         Path(name) + ": "),
                1u)
          << Log();
      files.Remove(Path(name));
      files.Remove(Path("qgs.log"));
      SysopLogReset();
    }
  }
  const std::string screen = fake.TakeOut();
  EXPECT_NE(screen.find("* Error reading scoreboard file *"), std::string::npos) << screen;
  EXPECT_EQ(Config.SysopName, "your Sysop");

  // The log itself: nothing is appended through the link.
  files.Plant(Path("qgs.log"), Planted::Link);
  SysopLog("Could not write qgs.dat", "No space left on device");
  EXPECT_TRUE(files.IsPlanted(Path("qgs.log")));
  EXPECT_EQ(Log(), "");
}

}  // namespace
