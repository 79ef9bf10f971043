// The built qgs where locks are not given freely (tools/lock_faults.cpp):
// a first caller creates a Multiplayer game with nothing in the way, which
// makes the lock files; a second creates one as a node that may not write
// them (another user's), on a local disk and on NFS (tools/nfs_flock.cpp),
// or on a file system without locks. Both games must be kept: the second
// node locks through a read-only descriptor where the file system allows
// that, and otherwise makes its change unlocked, saying so once in qgs.log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "game/common/datafile.h"
#include "support/door32_caller.h"

namespace {

namespace fs = std::filesystem;

const std::string kUnlockable = "This game folder cannot be locked";

// Into the Multiplayer menu, a game created, and out again.
bool CreateAGame(Door32Caller& caller) {
  return caller.Answer("] to continue. -=> ", "\r") && caller.Answer("[Y/N] -=> ", "N") &&
         caller.Answer("Select option: ", "M") && caller.Answer("C,J,P,V,R,W,Q -=> ", "C") &&
         caller.Answer("Queen? -=> ", "K") && caller.Answer("sire? -=> ", "\r") &&
         caller.Await("created successfully!") && caller.Answer("Press any key...", " ") &&
         caller.Answer("C,J,P,V,R,W,Q -=> ", "Q") && caller.Answer("Select option: ", "Q") &&
         caller.Await("Returning to ");
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Folder {
  const char* name;
  std::string fault;
  bool nfs;
  const char* why;  // in qgs.log; nullptr: the lock is had, nothing logged
};

void PrintTo(const Folder& folder, std::ostream* os) { *os << folder.name; }

class UnlockableFolder : public ::testing::TestWithParam<Folder> {};

TEST_P(UnlockableFolder, TheSecondUsersGameIsKept) {
  const Folder& folder = GetParam();
  char tmpl[] = "/tmp/qgs-locks-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  fs::copy_file(QGS_BINARY, dir / "qgs");
  {
    Door32Caller first(dir, "Ann Smith", "Ann", 1);
    ASSERT_TRUE(CreateAGame(first)) << first.Screen();
  }
  std::vector<std::string> env = {std::string("LD_PRELOAD=") + QGS_LOCK_SHIM +
                                      (folder.nfs ? std::string(" ") + QGS_NFS_SHIM : ""),
                                  "QGS_LOCK_FAULT=" + folder.fault,
                                  "QGS_LOCK_FAULT_LOG=" + (dir / "shim.log").string()};
  {
    Door32Caller second(dir, "Bob Jones", "Bob", 2, env);
    ASSERT_TRUE(CreateAGame(second)) << second.Screen();
  }

  size_t games = 0;
  for (const auto& entry : fs::directory_iterator(dir / "games" / "active"))
    games += entry.path().extension() == ".dat";
  EXPECT_EQ(games, 2u);

  std::string log, shimLog;
  ReadFileText((dir / "qgs.log").string(), log);
  ReadFileText((dir / "shim.log").string(), shimLog);
  if (folder.why) {
    EXPECT_EQ(Count(log, kUnlockable), 1u) << log;
    EXPECT_NE(log.find(std::string(folder.why) + "\n"), std::string::npos) << log;
  } else {
    EXPECT_EQ(log, "");
    // Every lock taken, each through a read-only descriptor.
    EXPECT_GT(Count(shimLog, "flock ro 0 -"), 0u) << shimLog;
    EXPECT_EQ(Count(shimLog, "\n"), Count(shimLog, "flock ro 0 -")) << shimLog;
  }

  std::error_code ec;
  fs::remove_all(dir, ec);
}

INSTANTIATE_TEST_SUITE_P(
    Locks, UnlockableFolder,
    ::testing::Values(Folder{"LockFilesOfAnotherUserOnALocalDisk", "readonly", false, nullptr},
                      Folder{"LockFilesOfAnotherUserOnNfs", "readonly", true,
                             "Bad file descriptor"},
                      Folder{"AFileSystemWithoutLocks", "enolck", false, "No locks available"}),
    [](const ::testing::TestParamInfo<Folder>& info) { return std::string(info.param.name); });

}  // namespace
