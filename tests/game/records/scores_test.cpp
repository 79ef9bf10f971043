/*
 * Tests how UpdateUserFile keeps the month's caller totals in qgs-user.dat and renders them to
 * qgs-best.asc, how a new month moves the old board to qgs-last.asc, and how ShowScoreboard types
 * either board. Each game is played by setting the global HoldAliasForWrite and then calling
 * UpdateUserFile, which takes the caller's name from that global. The platform's clock gives the
 * date and time stamped on line one, and Advance moves it to cross a month. Put, Get and Path from
 * GameDirFiles read and write files in the game folder.
 */
#include "game/records/scores.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "doorkit/door.h"
#include "game/common/datafile.h"
#include "game/common/globals.h"
#include "support/game_state.h"
#include "support/file_text.h"

namespace {

// Each board section has this 72-dash rule above and below its rows.
const std::string kRule(72, '-');
const std::string kColumns =
    "Rank  Name                   Games  Wins  Losses  Win %       Score\n";

class ScoresTest : public ::testing::Test, protected GameDirFiles {
 protected:
  GamePlatform fake;  // 9 December 2026, 12:00:00
  // The alias is a process-wide global, so the destructor clears it to keep it from leaking into
  // later tests.
  ScoresTest() { HoldAliasForWrite = "Bob"; }
  ~ScoresTest() override { HoldAliasForWrite.clear(); }

  // UpdateUserFile takes no alias argument, so the global must be set before each call.
  void Play(const std::string& alias, int32_t playerScore, int32_t computerScore, bool won) {
    HoldAliasForWrite = alias;
    UpdateUserFile(playerScore, computerScore, won);
  }
};

// Builds the expected board: a monthly section ranking the callers, then a totals section ranking
// All Users against King Computer. Each section has a title, a blank line, the column header, a
// rule, the rows, a rule and a blank line.
std::string Board(const std::string& month, const std::string& rows, const std::string& totals) {
  return "* Gronels and Slingards Scoreboard for the Month of " + month + " *\n\n" + kColumns +
         kRule + "\n" + rows + kRule + "\n\n" +
         "* Gronels and Slingards Total Score for the Month of " + month + " *\n\n" + kColumns +
         kRule + "\n" + totals + kRule + "\n\n";
}

TEST_F(ScoresTest, FirstGameEverCreatesBothFiles) {
  Play("Bob", 120, 0, true);
  // The user file holds the last game's date and time, the computer's point total, then name,
  // wins, losses and points for each caller. The Games column is wins plus losses.
  EXPECT_EQ(Get("qgs-user.dat"), "9-12-26 12:00:00\n0\nBob\n1\n0\n120\n");
  EXPECT_EQ(
      Get("qgs-best.asc"),
      Board("December", "  1   Bob                        1     1       0  100 %         120\n",
            "  1   All Users                  1     1       0  100 %         120\n"
            "  2   King Computer              1     0       1    0 %           0\n"));
  // A first game has no earlier board, so no rollover happens.
  EXPECT_FALSE(FileExists(Path("qgs-last.asc")));
}

TEST_F(ScoresTest, ACallerTheBbsDidNotNameGetsNoRow) {
  // Two such callers would otherwise share one blank row; King Computer's
  // total still counts their games.
  Play("", 120, 30, false);
  Play("", 90, 40, true);
  // 30 + 40 = 70 goes to the computer even though no caller row is written.
  EXPECT_EQ(Get("qgs-user.dat"), "9-12-26 12:00:00\n70\n");
}

// Rows sort by points, highest first: Dee 3, Cid 2, Bob 2, Ann 1, dee 0, Lord 0. Win % truncates,
// so Cid's 1 of 3 shows 33. The totals are 4 wins and 6 losses for the callers, and the side with
// more points ranks first. Points of 1,000 and over take comma separators.
TEST_F(ScoresTest, RanksWithTheExchangeSortAndWritesEveryColumn) {
  // Cid and Bob tie; the exchange sort leaves Cid first, as a stable sort
  // would not. "dee" is not "Dee". The long alias widens its row.
  Put("qgs-user.dat",
      "1-12-26 08:00:00\n5000\n"
      "Ann\n0\n1\n1\n"
      "Bob\n2\n0\n2\n"
      "Cid\n1\n2\n2\n"
      "Lord Wigglesworth-Smythe III\n0\n2\n0\n"
      "dee\n0\n1\n0\n");
  // Names compare case-sensitively, so this adds a new row and leaves "dee" alone.
  Play("Dee", 3, 250, true);
  EXPECT_EQ(Get("qgs-user.dat"),
            "9-12-26 12:00:00\n5250\n"
            "Dee\n1\n0\n3\n"
            "Cid\n1\n2\n2\n"
            "Bob\n2\n0\n2\n"
            "Ann\n0\n1\n1\n"
            "dee\n0\n1\n0\n"
            "Lord Wigglesworth-Smythe III\n0\n2\n0\n");
  EXPECT_EQ(Get("qgs-best.asc"),
            Board("December",
                  "  1   Dee                        1     1       0  100 %           3\n"
                  "  2   Cid                        3     1       2   33 %           2\n"
                  "  3   Bob                        2     2       0  100 %           2\n"
                  "  4   Ann                        1     0       1    0 %           1\n"
                  "  5   dee                        1     0       1    0 %           0\n"
                  "  6   Lord Wigglesworth-Smythe III     2     0       2    0 %           0\n",
                  // King Computer leads on points
                  "  1   King Computer             10     6       4   60 %       5,250\n"
                  "  2   All Users                 10     4       6   40 %           8\n"));
}

TEST_F(ScoresTest, AddsToAnExistingCallerAndATieOfTotalsGoesToTheCallers) {
  // A date without a time still counts as this month, and the time is added when line one is
  // rewritten.
  Put("qgs-user.dat", "9-12-26\n10\nBob\n1\n0\n10\n");
  Play("Bob", 0, 5, false);
  EXPECT_EQ(Get("qgs-user.dat"), "9-12-26 12:00:00\n15\nBob\n1\n1\n10\n");
  Play("Bob", 5, 0, true);
  // Both sides now have 15 points, and on equal points All Users is listed first. 2 wins in 3
  // games truncates to 66 %.
  EXPECT_EQ(Get("qgs-user.dat"), "9-12-26 12:00:00\n15\nBob\n2\n1\n15\n");
  EXPECT_EQ(
      Get("qgs-best.asc"),
      Board("December", "  1   Bob                        3     2       1   66 %          15\n",
            "  1   All Users                  3     2       1   66 %          15\n"
            "  2   King Computer              3     1       2   33 %          15\n"));
}

TEST_F(ScoresTest, TheFirstGameOfANewMonthRollsTheScoreboardsOver) {
  Put("qgs-last.asc", "October's board\n");
  Play("Bob", 100, 0, true);
  Play("Ann", 0, 40, false);
  const std::string december = Get("qgs-best.asc");
  EXPECT_EQ(Get("qgs-last.asc"), "October's board\n");  // same month: no rollover

  fake.Advance(23LL * 86400000 - 12LL * 3600000 + 5000);  // 1 January 2027, 00:00:05
  Play("Cid", 7, 3, true);
  // The December board moves unchanged to qgs-last.asc, and the user file restarts with Cid alone
  // and the computer's 3 points.
  EXPECT_EQ(Get("qgs-last.asc"), december);
  EXPECT_EQ(Get("qgs-user.dat"), "1-1-27 00:00:05\n3\nCid\n1\n0\n7\n");
  EXPECT_EQ(
      Get("qgs-best.asc"),
      Board("January", "  1   Cid                        1     1       0  100 %           7\n",
            "  1   All Users                  1     1       0  100 %           7\n"
            "  2   King Computer              1     0       1    0 %           3\n"));

  // 3600000 ms is one hour, which keeps the clock in January.
  fake.Advance(3600000);
  Play("Cid", 1, 0, true);  // still January: last month's board stays
  EXPECT_EQ(Get("qgs-last.asc"), december);
  EXPECT_EQ(Get("qgs-user.dat"), "1-1-27 01:00:05\n3\nCid\n2\n0\n8\n");
}

// Any date whose month and year differ from now rolls the board over, even a later date. A line
// one that is not a date leaves qgs-last.asc alone, yet the stored callers are still dropped.
TEST_F(ScoresTest, WhatLineOneSaysDecidesTheRollover) {
  struct Case {
    const char* userFile;
    bool bestExists;
    bool rollsOver;
  } const cases[] = {
      {"9-12-25 12:00:00\n50\nAnn\n1\n0\n9\n", true, true},    // same month, last year
      {"30-11-26 23:59:59\n50\nAnn\n1\n0\n9\n", true, true},   // last month
      {"1-1-27\n50\nAnn\n1\n0\n9\n", true, true},              // a later month: still not this one
      {"30-11-26 23:59:59\n50\nAnn\n1\n0\n9\n", false, true},  // no board to keep
      {"December\n50\nAnn\n1\n0\n9\n", true, false},           // not a date
      {"\n50\nAnn\n1\n0\n9\n", true, false},
      {"", true, false},  // empty file
  };
  for (const Case& c : cases) {
    Put("qgs-user.dat", c.userFile);
    Put("qgs-last.asc", "older board\n");
    // The board is removed so that bestExists alone decides whether there is a board to move.
    std::filesystem::remove(Path("qgs-best.asc"));
    if (c.bestExists) Put("qgs-best.asc", "old board\n");
    Play("Bob", 4, 2, true);
    const bool lastExists = FileExists(Path("qgs-last.asc"));
    if (c.rollsOver) {
      EXPECT_EQ(lastExists, c.bestExists) << c.userFile;
      if (lastExists) { EXPECT_EQ(Get("qgs-last.asc"), "old board\n") << c.userFile; }
    } else {
      EXPECT_EQ(Get("qgs-last.asc"), "older board\n") << c.userFile;
    }
    // Either way the month goes on from this game alone.
    EXPECT_EQ(Get("qgs-user.dat"), "9-12-26 12:00:00\n2\nBob\n1\n0\n4\n") << c.userFile;
  }
}

// With no current board to move, a qgs-last.asc titled for the month on line one is kept. One
// titled for any other month is deleted.
TEST_F(ScoresTest, ARolloverCutShortKeepsTheBoardItHadMoved) {
  // A node stopped after moving November's board to "qgs-last.asc" and
  // before rewriting the scores: the next game must not throw it away.
  const std::string november =
      Board("November", "  1   Ann                        1     1       0  100 %           9\n",
            "  1   All Users                  1     1       0  100 %           9\n"
            "  2   King Computer              1     0       1    0 %          50\n");
  Put("qgs-user.dat", "30-11-26 23:59:59\n50\nAnn\n1\n0\n9\n");
  Put("qgs-last.asc", november);
  Play("Bob", 4, 2, true);
  EXPECT_EQ(Get("qgs-last.asc"), november);
  EXPECT_EQ(Get("qgs-user.dat"), "9-12-26 12:00:00\n2\nBob\n1\n0\n4\n");

  // An older month's board left behind is stale all the same.
  Put("qgs-user.dat", "30-11-26 23:59:59\n50\nAnn\n1\n0\n9\n");
  std::filesystem::remove(Path("qgs-best.asc"));
  Put("qgs-last.asc", "* Gronels and Slingards Scoreboard for the Month of October *\n");
  Play("Bob", 4, 2, true);
  EXPECT_FALSE(FileExists(Path("qgs-last.asc")));
}

// A number line is read from its leading digits only. A missing count becomes 0, and Cid with 0
// points ranks below Bob.
TEST_F(ScoresTest, ReadingStopsQuietlyAtABadNumber) {
  struct Case {
    const char* userFile;
    const char* after;  // the file after Bob's game of 4 points (2 for the computer)
  } const cases[] = {
      // a bad computer total counts as 0; the callers are still read
      {"9-12-26\nlots\nAnn\n1\n0\n9\n", "9-12-26 12:00:00\n2\nAnn\n1\n0\n9\nBob\n1\n0\n4\n"},
      // a bad number drops its entry and everything after it
      {"9-12-26\n50\nAnn\n1\n0\n9\nCid\n1\nx\n5\nDee\n1\n0\n1\n",
       "9-12-26 12:00:00\n52\nAnn\n1\n0\n9\nBob\n1\n0\n4\n"},
      // a last entry cut short keeps the values it has
      {"9-12-26\n50\nAnn\n1\n0\n9\nCid\n3",
       "9-12-26 12:00:00\n52\nAnn\n1\n0\n9\nBob\n1\n0\n4\nCid\n3\n0\n0\n"},
      // the rest of a number line is ignored, blank or not
      {"9-12-26\n50abc\nAnn\n1x\n0 wins\n9pts\n",
       "9-12-26 12:00:00\n52\nAnn\n1\n0\n9\nBob\n1\n0\n4\n"},
      // only the date
      {"9-12-26 01:02:03\n", "9-12-26 12:00:00\n2\nBob\n1\n0\n4\n"},
      // aliases go onto the scoreboard: their control characters are dropped
      {"9-12-26\n50\nA\x1b[5mnn\x07\n1\n0\n9\n",
       "9-12-26 12:00:00\n52\nA[5mnn\n1\n0\n9\nBob\n1\n0\n4\n"},
  };
  for (const Case& c : cases) {
    Put("qgs-user.dat", c.userFile);
    Play("Bob", 4, 2, true);
    EXPECT_EQ(Get("qgs-user.dat"), c.after) << c.userFile;
  }
}

// Sums clamp at INT32_MAX instead of wrapping. Bob's wins and points and the computer's total all
// stop at 2147483647. Ann's negative loss count is kept: 5 + (-3) = 2 games and a 250 % win rate.
// Values wider than their column push the rest of the row right.
TEST_F(ScoresTest, CountsFromTheFileNeverOverflow) {
  Put("qgs-user.dat",
      "9-12-26\n2147483600\n"
      "Bob\n2147483647\n2147483647\n2147483000\n"
      "Ann\n5\n-3\n2147483000\n");
  Play("Bob", 1000, 1000, true);
  EXPECT_EQ(Get("qgs-user.dat"),
            "9-12-26 12:00:00\n2147483647\n"
            "Bob\n2147483647\n2147483647\n2147483647\n"
            "Ann\n5\n-3\n2147483000\n");
  EXPECT_EQ(
      Get("qgs-best.asc"),
      Board("December",
            "  1   Bob                    2147483647  2147483647  2147483647   50 % 2,147,483,647\n"
            "  2   Ann                        2     5      -3  250 % 2,147,483,000\n",
            "  1   All Users              2147483647  2147483647  2147483644   50 % 2,147,483,647\n"
            "  2   King Computer          2147483647  2147483644  2147483647   49 % "
            "2,147,483,647\n"));
}

class ShowScoreboardTest : public ScoresTest {
 protected:
  // Records whatever DoorTextAttr(2) emits, so the expected output does not depend on its bytes.
  std::string Attr2() {
    DoorTextAttr(2);
    return fake.TakeOut();
  }
};

// true picks qgs-best.asc and false picks qgs-last.asc. LF and CRLF line ends are both typed as
// CRLF, after the attribute is set.
TEST_F(ShowScoreboardTest, TypesTheChosenBoardLineByLine) {
  const std::string attr2 = Attr2();
  Put("qgs-best.asc", "this month\n\n  1   Bob\n");
  Put("qgs-last.asc", "last month\r\n");
  ShowScoreboard(true);
  EXPECT_EQ(fake.TakeOut(), attr2 + "this month\r\n\r\n  1   Bob\r\n");
  ShowScoreboard(false);
  EXPECT_EQ(fake.TakeOut(), attr2 + "last month\r\n");
}

TEST_F(ShowScoreboardTest, SaysWhenTheBoardIsMissingOrUnreadable) {
  const std::string attr2 = Attr2();
  ShowScoreboard(true);
  // A missing file prints a blank line, the attribute and then the message.
  EXPECT_EQ(fake.TakeOut(), "\r\n" + attr2 + "* Scoreboard file not found *\r\n\r\n");
  Put("qgs-best.asc", "this month\n");
  ShowScoreboard(false);
  EXPECT_EQ(fake.TakeOut(), "\r\n" + attr2 + "* Scoreboard file not found *\r\n\r\n");
  // A folder opens but fails on read, so the attribute is already sent before the error message.
  std::filesystem::create_directory(Path("qgs-last.asc"));
  ShowScoreboard(false);
  EXPECT_EQ(fake.TakeOut(), attr2 + "\r\n" + attr2 + "* Error reading scoreboard file *\r\n\r\n");
}

}  // namespace
