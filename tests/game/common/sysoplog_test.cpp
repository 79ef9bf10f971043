/*
 * Tests the sysop log file qgs.log in the game directory. The file is created only by the first
 * SysopLog call. Each call appends one stamped line naming the node and alias, with control bytes
 * stripped from the alias. A file grown past kSysopLogBytes is moved to qgs.log.1 before the next
 * line, and a new file is started.
 */
#include "game/common/sysoplog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "doorkit/door.h"
#include "game/common/datafile.h"
#include "game/common/datetime.h"
#include "game/common/globals.h"
#include "support/game_state.h"

namespace {

TEST(SysopLogTest, OneLinePerFailureCreatedOnlyWhenNeeded) {
  GamePlatform fake;
  const std::string log = fake.gameDir + "qgs.log";
  EXPECT_FALSE(std::filesystem::exists(log));

  DoorDropInfo.Node = 3;
  DoorDropInfo.Alias = "Bob";
  // The expected stamp comes from the same Now() the log uses, which only matches while the clock
  // does not move between here and the SysopLog calls.
  int year, month, day, hour, minute, second;
  DecodeDate(Now(), year, month, day);
  DecodeTime(Now(), hour, minute, second);
  char stamp[32];
  snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
           second);

  SysopLog("Could not save the game file", "No space left on device");
  HoldAliasForWrite = "Alice\x1b[2J";  // the game's alias wins; control codes never reach the log
  SysopLog("Finished a change left half done", "");

  std::string text;
  ASSERT_TRUE(ReadFileText(log, text));
  // An empty reason drops the ": reason" part, leaving the message alone on the line.
  EXPECT_EQ(text, std::string(stamp) + " node 3 \"Bob\": Could not save the game file: " +
                      "No space left on device\n" + stamp +
                      " node 3 \"Alice[2J\": Finished a change left half done\n");
}

// A file one byte short of the limit still takes one more line, leaving it past the limit; only
// the next call moves the file to ".1".
TEST(SysopLogTest, AFullLogMovesToQgsLog1AndStartsAgain) {
  GamePlatform fake;
  const std::string log = fake.gameDir + "qgs.log";
  const std::string full(kSysopLogBytes - 1, 'a');
  ASSERT_EQ(Files().Append(log, full), 0);
  SysopLog("Still room", "");
  std::string text;
  ASSERT_TRUE(ReadFileText(log, text));
  // The + 1 is the newline that ends each line.
  EXPECT_EQ(text.size(), kSysopLogBytes - 1 + SysopLogLine("Still room", "").size() + 1);

  SysopLog("Could not write qgs.dat", "No space left on device");
  ASSERT_TRUE(ReadFileText(log + ".1", text));
  EXPECT_EQ(text.substr(0, full.size()), full);
  ASSERT_TRUE(ReadFileText(log, text));
  EXPECT_EQ(text, SysopLogLine("Could not write qgs.dat", "No space left on device") + "\n");
}

}  // namespace
