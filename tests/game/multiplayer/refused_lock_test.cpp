// A lock that is refused (an I/O error on the share) is an error: nothing
// is changed, the caller is told, the sysop's log says why, and what is on
// disk still reads. Where no lock can be had at all (another user's lock
// files on NFS, a file system without locks) the changes are made unlocked,
// as before there were locks, and the log says so once.
#include <cerrno>

#include "game/common/sysoplog.h"
#include "game/multiplayer/online.h"
#include "game/records/scores.h"
#include "support/storage_support.h"
#include "support/fake_files.h"

namespace {

class RefusedLockTest : public StorageTest {
 protected:
  RefusedLockTest() { files.AddFolder(fake.gameDir); }
  FakeFileSystem files;

  std::string Log() { return files.GetOr(fake.gameDir + "qgs.log"); }
};

TEST_F(RefusedLockTest, NoChangeIsMadeWithoutTheLockAndTheGamesStillRead) {
  TPvPGameState game =
      Make({"20261209120000"
            "1",
            0});
  ASSERT_TRUE(CreateGameFile(game));
  const std::string path = GetActiveGamesDir() + GameFileName(game);
  const std::string before = files.Get(path);
  UpdatePlayerOnlineStatus();
  const std::string onlineBefore = files.Get(GetOnlineFile());

  for (int err : {EIO, EDEADLK}) {
    files.FailAlways(FakeFileSystem::Op::Lock, err);
    const int64_t steps = files.steps;
    TPvPGameState another =
        Make({"20261209120000"
              "2",
              0, gsWaitingForPlayers});
    EXPECT_FALSE(CreateGameFile(another));
    TPvPGameState moved = game;
    moved.MonthNumber = 2;
    EXPECT_EQ(SaveTurn(GameFileName(game), TTurnStart::Of(game), moved), tsLockRefused);
    EXPECT_EQ(SaveWinningTurn(GameFileName(game), TTurnStart::Of(game), moved, true),
              tsLockRefused);
    fake.Advance(60000);
    UpdatePlayerOnlineStatus();
    CleanupExpiredGames();
    // The only steps taken are the sysop's log lines.
    for (size_t i = static_cast<size_t>(steps); i < files.stepLog.size(); ++i) {
      EXPECT_EQ(files.stepLog[i], "append " + files.Normal(fake.gameDir + "qgs.log"));
    }
    EXPECT_EQ(files.Get(path), before);
    EXPECT_EQ(files.Get(GetOnlineFile()), onlineBefore);
    const TGameScan scan = CleanupAndScanGames();
    ASSERT_EQ(scan.Active.size(), 1u);
    EXPECT_EQ(scan.Active[0].State->GameID, game.GameID);
    EXPECT_TRUE(files.HeldLocks().empty());
    files.ClearFaults();
  }
  const std::string log = Log();
  EXPECT_NE(log.find("Could not lock " + fake.gameDir + "games/store.lock: Input/output error\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("qgs-online.dat.lock: Resource deadlock avoided\n"), std::string::npos) << log;
}

TEST_F(RefusedLockTest, WhereNoLockCanBeHadTheChangesAreMadeUnlockedAndLoggedOnce) {
  const std::string unlockable =
      "This game folder cannot be locked; changes are made without locks";
  const std::pair<int, const char*> impossible[] = {
      {ENOLCK, "No locks available"},  // a file system without locks
      {EBADF, "Bad file descriptor"},  // NFS: another user's lock file, read-only
      {EACCES, "Permission denied"},   // not even that
  };
  HoldAliasForWrite = "Ann";
  int n = 0;
  for (const auto& [err, message] : impossible) {
    SCOPED_TRACE(message);
    ++n;
    files.FailAlways(FakeFileSystem::Op::Lock, err);
    std::string why;
    EXPECT_EQ(ProbeLock(GetOnlineFile(), why), LockState::Unlockable);
    EXPECT_EQ(why, message);

    TPvPGameState game = Make({"20261209120000" + std::to_string(n), 0});
    ASSERT_TRUE(CreateGameFile(game));
    TPvPGameState moved = game;
    moved.MonthNumber = 2;
    EXPECT_EQ(SaveTurn(GameFileName(game), TTurnStart::Of(game), moved), tsSaved);
    UpdatePlayerOnlineStatus();
    EXPECT_NE(files.Get(GetOnlineFile()).find("Ann\n"), std::string::npos);
    TGameData records;
    KeepKlassicResult(
        40, 0, true, [](TGameData&) {}, records);
    EXPECT_NE(files.GetOr(fake.gameDir + "qgs-user.dat").find("\nAnn\n" + std::to_string(n)),
              std::string::npos);

    const std::string log = Log();
    EXPECT_EQ(log.find(unlockable), log.rfind(unlockable)) << log;
    EXPECT_NE(log.find(unlockable), std::string::npos) << log;
    EXPECT_NE(log.find(std::string(message) + "\n"), std::string::npos) << log;
    EXPECT_TRUE(files.HeldLocks().empty());
    files.ClearFaults();
    files.Remove(fake.gameDir + "qgs.log");
    SysopLogReset();  // a new session
  }
  std::string why;
  EXPECT_EQ(ProbeLock(GetOnlineFile(), why), LockState::Lockable);
  files.FailAlways(FakeFileSystem::Op::Lock, EIO);
  EXPECT_EQ(ProbeLock(GetOnlineFile(), why), LockState::Failed);
  EXPECT_EQ(why, "Input/output error");
}

}  // namespace
