// The built qgs in a game folder where someone who may write to it has put
// links and FIFOs where its files go: a link from the sysop's log to a
// shell profile outside, from the scoreboard to a secret, from the games
// store's lock to a file that does not exist, and FIFOs at qgs.cfg and the
// online list. A caller starts, looks at the scoreboard and goes through
// the Multiplayer menu: nothing outside is read, written or made, nothing
// planted is replaced by following it, and no step waits on a FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/common/datafile.h"
#include "support/door32_caller.h"

namespace {

namespace fs = std::filesystem;

std::string Text(const fs::path& path) {
  std::string text;
  ReadFileText(path.string(), text);
  return text;
}

TEST(UntrustedFolder, LinksAndFifosInTheGameFolderAreNeitherFollowedNorWaitedOn) {
  char tmpl[] = "/tmp/qgs-planted-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path root = tmpl, dir = root / "door", outside = root / "outside";
  fs::create_directories(dir / "games" / "active");
  fs::create_directories(dir / "games" / "completed");
  fs::create_directories(outside);
  fs::copy_file(QGS_BINARY, dir / "qgs");
  const std::string profile = "alias ls='ls --color'\n", secret = "the sysop's password\n";
  std::ofstream(outside / "profile") << profile;
  std::ofstream(outside / "secret") << secret;
  fs::create_symlink(outside / "profile", dir / "qgs.log");
  fs::create_symlink(outside / "secret", dir / "qgs-best.asc");
  fs::create_symlink(outside / "created", dir / "games" / "store.lock");
  ASSERT_EQ(mkfifo((dir / "qgs.cfg").c_str(), 0666), 0);
  ASSERT_EQ(mkfifo((dir / "qgs-online.dat").c_str(), 0666), 0);

  {
    Door32Caller caller(dir, "Ann Smith", "Ann", 1);
    ASSERT_TRUE(caller.Answer("] to continue. -=> ", "\r")) << caller.Screen();
    ASSERT_TRUE(caller.Answer("[Y/N] -=> ", "N"));
    ASSERT_TRUE(caller.Answer("Select option: ", "R"));
    ASSERT_TRUE(caller.Await("* Error reading scoreboard file *")) << caller.Screen();
    ASSERT_TRUE(caller.Answer("Press any key", " "));
    ASSERT_TRUE(caller.Answer("Select option: ", "M"));
    ASSERT_TRUE(caller.Answer("C,J,P,V,R,W,Q -=> ", "Q")) << caller.Screen();
    ASSERT_TRUE(caller.Answer("Select option: ", "Q"));
    ASSERT_TRUE(caller.Await("Returning to ")) << caller.Screen();
    EXPECT_EQ(caller.Screen().find("password"), std::string::npos);
  }

  EXPECT_EQ(Text(outside / "profile"), profile);
  EXPECT_EQ(Text(outside / "secret"), secret);
  EXPECT_FALSE(fs::exists(outside / "created"));
  EXPECT_TRUE(fs::is_symlink(dir / "qgs.log"));
  EXPECT_TRUE(fs::is_symlink(dir / "qgs-best.asc"));
  EXPECT_TRUE(fs::is_symlink(dir / "games" / "store.lock"));
  EXPECT_TRUE(fs::is_fifo(dir / "qgs.cfg"));
  EXPECT_TRUE(fs::is_fifo(dir / "qgs-online.dat"));

  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
