// What a change leaves on the disk besides its contents: the permissions a
// sysop gave the data files, and folder entries flushed before the caller
// is told, so that a power cut cannot undo an announced result.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "game/common/datetime.h"
#include "game/common/gamedir.h"
#include "game/common/globals.h"
#include "game/multiplayer/storage.h"
#include "game/records/gamedata.h"
#include "game/records/scores.h"
#include "support/fake_files.h"
#include "support/game_state.h"
#include "support/game_files.h"

namespace {

class DurabilityTest : public ::testing::Test {
 protected:
  DurabilityTest() {
    files.AddFolder(env.gameDir);
    InitializeGameDirs();
    HoldAliasForWrite = "Ann";
  }
  std::string Path(const std::string& name) const { return env.gameDir + name; }

  // A game of Ann's and Bob's in month 6, Ann to move.
  std::string PutGame(const std::string& id) {
    TPvPGameState g = TwoCallerGame(id, 1, gsInProgress, {"Ann", "Ann", "Bob", "Bob", "Ann"});
    g.MonthNumber = 6;
    g.LastTurnActions = {"[TEXT:month 6]"};
    files.Put(ActiveGame(id), g.ToText());
    return GameFile(id);
  }
  // The folders flushed since the mark, each with the steps made before.
  std::vector<std::pair<int64_t, std::string>> SyncsSince(size_t mark) const {
    return {files.folderSyncs.begin() + static_cast<std::ptrdiff_t>(mark), files.folderSyncs.end()};
  }
  std::string Folder(const std::string& dir) const { return files.Normal(dir); }

  GamePlatform env{"/bbs/qgs/"};
  FakeFileSystem files;
};

// After chmod 0660 on the data files a finished Klassic game (here the first
// of a new month, which also makes last month's board) leaves them 0660; the
// new board gets what the umask gives.
TEST_F(DurabilityTest, FilesReplacedThroughAChangeKeepTheirModesAndNewOnesTakeTheUmasks) {
  files.umaskBits = 027;
  files.Put(Path("qgs-user.dat"), DateTimeToStr(Now() - 40) + "\n7\nAnn\n1\n0\n10\n");
  files.Put(Path("qgs-best.asc"), "last month's board\n");
  files.Put(Path("qgs.dat"), "7\nA\nB\n7\nA\nB\n7\nA\nB\n");
  for (const char* name : {"qgs-user.dat", "qgs-best.asc", "qgs.dat"})
    files.SetMode(Path(name), 0660);

  TGameData records;
  ASSERT_TRUE(KeepKlassicResult(
      40, 0, true,
      [](TGameData& d) {
        bool s, l;
        ApplyRecordRules(d, 9, "Queen Ann", "King Computer", s, l);
      },
      records));
  ASSERT_EQ(files.GetOr(Path("qgs-last.asc")), "last month's board\n");
  for (const char* name : {"qgs-user.dat", "qgs-best.asc", "qgs.dat"}) {
    EXPECT_EQ(files.Mode(Path(name)), 0660u) << name;
  }
  EXPECT_EQ(files.Mode(Path("qgs-last.asc")), 0640u);
}

// A winning turn renames into the game folder (the tables and the record),
// games/completed and out of games/active: each is flushed once, after its
// last rename, before SaveWinningTurn returns. A plain turn flushes
// games/active.
TEST_F(DurabilityTest, ATurnFlushesEachFolderItChangedOnceBeforeItReturns) {
  const std::string won = PutGame("20261209110000001");
  const std::string played = PutGame("20261209110000002");
  const auto fsyncs = [&] { return files.calls[FakeFileSystem::Op::Fsync]; };

  size_t mark = files.folderSyncs.size();
  int before = fsyncs();
  TPvPGameState turn;
  turn.LoadFromText(files.Get(ActiveGame(played.substr(5, 17))));
  const TTurnStart start = TTurnStart::Of(turn);
  turn.CurrentTurnAlias = "Bob";
  ASSERT_EQ(SaveTurn(played, start, turn), tsSaved);
  const auto plain = SyncsSince(mark);
  EXPECT_EQ(
      plain,
      (std::vector<std::pair<int64_t, std::string>>{{files.steps, Folder(GetActiveGamesDir())}}));
  std::cout << "[ fsyncs   ] a turn: " << fsyncs() - before << " files, " << plain.size()
            << " folders\n";

  mark = files.folderSyncs.size();
  before = fsyncs();
  TPvPGameState win;
  win.LoadFromText(files.Get(ActiveGame(won.substr(5, 17))));
  const TTurnStart claim = TTurnStart::Of(win);
  win.Status = gsCompleted;
  win.Winner = "Ann";
  ASSERT_EQ(SaveWinningTurn(won, claim, win, true), tsSaved);
  const auto winning = SyncsSince(mark);
  std::vector<std::string> folders;
  for (const auto& [steps, folder] : winning) {
    EXPECT_EQ(steps, files.steps) << folder << " flushed before the change's last step";
    folders.push_back(folder);
  }
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{Folder(GetGameDir()), Folder(GetActiveGamesDir()),
                                               Folder(GetCompletedGamesDir())}));
  std::cout << "[ fsyncs   ] a winning turn: " << fsyncs() - before << " files, " << winning.size()
            << " folders\n";
}

}  // namespace
