// The game folder is shared with whoever else may write to it, so nothing
// found there is trusted: a file larger than any the game writes is
// damaged, never read whole nor rewritten from a part.
#include <gtest/gtest.h>

#include <string>

#include "doorkit/door.h"
#include "doorkit/filesystem.h"
#include "game/common/globals.h"
#include "game/multiplayer/online.h"
#include "game/multiplayer/storage.h"
#include "game/records/scores.h"
#include "support/fake_files.h"
#include "support/fake_platform.h"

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

  FakePlatform fake{"/bbs/qgs/"};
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

}  // namespace
