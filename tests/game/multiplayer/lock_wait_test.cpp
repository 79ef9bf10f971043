// A lock that another node holds and does not let go (a node stopped in a
// debugger, or on a stalled share): the wait notices the caller's hang-up
// and time limit, and gives up after a bounded time as a refused lock
// does. And the order in which locks are taken, which nothing else guards:
// the kernel finds no deadlock between open-file-description locks.
#include <algorithm>
#include <map>

#include "doorkit/door.h"
#include "game/common/commit.h"
#include "game/common/datafile.h"
#include "game/common/gamedir.h"
#include "support/storage_support.h"
#include "game/records/gamedata.h"
#include "game/records/scores.h"
#include "support/door_startup.h"
#include "support/fake_files.h"

namespace {

class LockWaitTest : public StorageTest {
 protected:
  FakeFileSystem files;

  void SetUp() override {
    files.AddFolder(fake.gameDir);
    StorageTest::SetUp();
    Startup({"-N1", "-S9"});
    fake.TakeOut();
  }

  std::string StoreLock() { return fake.gameDir + "games/store.lock"; }
  std::string Log() { return files.GetOr(fake.gameDir + "qgs.log"); }
  TDateTime In(int64_t ms) { return fake.Now() + static_cast<double>(ms) / 86400000.0; }
};

TEST_F(LockWaitTest, ALockNeverLetGoIsGivenUpAfterThirtySecondsAndLogged) {
  files.HeldByAnotherNode(StoreLock(), In(3600 * 1000));
  const int64_t start = fake.nowMs;
  TPvPGameState game = Make({"202612091200001", 0, gsWaitingForPlayers});
  EXPECT_FALSE(CreateGameFile(game));
  EXPECT_GE(fake.nowMs - start, 30000);
  EXPECT_LE(fake.nowMs - start, 30500);
  EXPECT_EQ(LastFileError(), "another node held it for 30 s");
  EXPECT_NE(Log().find("Gave up waiting for the lock " + fake.gameDir +
                       "games/store.lock after 30 s: another node held it all that time\n"),
            std::string::npos)
      << Log();
  EXPECT_TRUE(files.HeldLocks().empty());
  EXPECT_LT(fake.waits + static_cast<int>(fake.sleeps.size()), 400) << "a wait that spins";
}

TEST_F(LockWaitTest, ALockLetGoWithinTheBoundIsTaken) {
  files.HeldByAnotherNode(StoreLock(), In(5000));
  TPvPGameState game = Make({"202612091200001", 0, gsWaitingForPlayers});
  EXPECT_TRUE(CreateGameFile(game));
  EXPECT_GE(fake.nowMs, 5000);
  EXPECT_LE(fake.nowMs, 5500);
  EXPECT_EQ(Log(), "");
}

TEST_F(LockWaitTest, TheCallersHangUpEndsTheWait) {
  files.HeldByAnotherNode(StoreLock(), In(3600 * 1000));
  fake.HangUp(fake.nowMs + 3000);
  const int64_t start = fake.nowMs;
  TPvPGameState game = Make({"202612091200001", 0, gsWaitingForPlayers});
  EXPECT_THROW(CreateGameFile(game), DoorExit);
  EXPECT_LE(fake.nowMs - start, 3000 + 1000);
  EXPECT_NE(fake.TakeOut().find("Caller Dropped Carrier."), std::string::npos);
}

TEST_F(LockWaitTest, TheTimeLimitEndsTheWait) {
  files.HeldByAnotherNode(StoreLock(), In(3600 * 1000));
  DoorDropInfo.MaxSeconds = 10;
  const int64_t start = fake.nowMs;
  TPvPGameState game = Make({"202612091200001", 0, gsWaitingForPlayers});
  EXPECT_THROW(CreateGameFile(game), DoorExit);
  EXPECT_LE(fake.nowMs - start, 11000 + 2500);
  EXPECT_NE(fake.TakeOut().find("Your Time Has Expired."), std::string::npos);
}

// The rank of each lock in the one order every node takes them in: the
// games store, then the scores, then the rankings or the records, then the
// change record. A lock is only ever taken while holding locks of lower
// rank. (The online list's lock and a game folder's are taken alone.)
int Rank(const std::string& lock, const std::string& dir) {
  const std::map<std::string, int> ranks = {
      {dir + "games/store.lock", 0},         {dir + "qgs-user.dat.lock", 1},
      {dir + "qgs-pvp-monthly.dat.lock", 2}, {dir + "qgs.dat.lock", 2},
      {ChangeRecordPath() + ".lock", 3},
  };
  auto it = ranks.find(lock);
  return it == ranks.end() ? -1 : it->second;
}

void ExpectLockOrder(const std::vector<std::string>& log, const std::string& dir) {
  std::vector<std::string> held;
  for (const std::string& entry : log) {
    const std::string path = entry.substr(entry.find(' ') + 1);
    if (entry.rfind("unlock ", 0) == 0) {
      held.erase(std::find(held.begin(), held.end(), path));
      continue;
    }
    for (const std::string& h : held) {
      EXPECT_GE(Rank(h, dir), 0) << h << " was held while taking " << path;
      EXPECT_GE(Rank(path, dir), 0) << path << " was taken while holding " << h;
      EXPECT_LT(Rank(h, dir), Rank(path, dir)) << path << " was taken while holding " << h;
    }
    held.push_back(path);
  }
}

TEST_F(LockWaitTest, LocksAreTakenStoreThenRankingsOrRecordsThenTheChangeRecord) {
  const std::string dir = files.Normal(fake.gameDir) + "/";
  // A winning PvP turn: the store, the rankings, the change record.
  PutActive({"202612091200001", 1});
  TPvPGameState won = Read(Active("202612091200001"));
  const TTurnStart start = TTurnStart::Of(won);
  won.Player2Kastle = 0;
  files.lockLog.clear();
  ASSERT_EQ(SaveWinningTurn(Name("202612091200001"), start, won, true), tsSaved);
  const std::vector<std::string> pvp = files.lockLog;
  ASSERT_GE(pvp.size(), 6u);
  EXPECT_EQ(pvp[0], "lock " + dir + "games/store.lock");
  EXPECT_EQ(pvp[1], "lock " + dir + "qgs-pvp-monthly.dat.lock");
  ExpectLockOrder(pvp, dir);
  // A finished Klassic game: the scores, the records, the change record.
  files.lockLog.clear();
  TGameData records;
  ASSERT_TRUE(KeepKlassicResult(
      100, 50, true, [](TGameData&) {}, records));
  ASSERT_GE(files.lockLog.size(), 6u);
  EXPECT_EQ(files.lockLog[0], "lock " + dir + "qgs-user.dat.lock");
  EXPECT_EQ(files.lockLog[1], "lock " + dir + "qgs.dat.lock");
  ExpectLockOrder(files.lockLog, dir);
}

}  // namespace
