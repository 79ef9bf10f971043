// How the whole program starts and ends for callers the door knows, and
// for those it does not: every way out takes the caller off the online
// list; a session without a caller's name keeps Multiplayer closed and
// says so in the sysop's log; the drop file's path may be an argument of
// its own, and a drop file that cannot be used is named in the log.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "doorkit/door.h"
#include "game/common/datafile.h"
#include "game/multiplayer/online.h"
#include "game/shell/mainmenu.h"
#include "support/game_state.h"

namespace {

// Runs the program on these arguments until it ends; its exit code.
int RunQgs(std::vector<std::string> args) {
  args.insert(args.begin(), "qgs");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  try {
    return QgsMain(static_cast<int>(argv.size()), argv.data());
  } catch (const DoorExit& e) { return e.code; }
}

void WriteDoor32(const std::string& dir, const std::string& alias, int minutes) {
  std::ofstream(dir + "DOOR32.SYS", std::ios::binary)
      << "2\r\n9\r\n38400\r\nTest BBS\r\n0\r\nAnn Real\r\n"
      << alias << "\r\n100\r\n"
      << minutes << "\r\n1\r\n1\r\n";
}

std::string Log(const GamePlatform& fake) {
  std::string text;
  ReadFileText(fake.gameDir + "qgs.log", text);
  return text;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

const char* const kMultiMenu = "C,J,P,V,R,W,Q -=> ";

// Ann looks at the online list, and then her session ends.
void ToTheOnlineList(GamePlatform& fake) {
  fake.Answer("] to continue. -=> ", "\r");
  fake.Answer("[Y/N] -=> ", "N");
  fake.Answer("Select option: ", "M");
  fake.Answer(kMultiMenu, "W");
  fake.Answer("Press any key...", "");
}

TEST(SessionEnd, EveryWayOutTakesTheCallerOffTheOnlineList) {
  const struct {
    const char* how;
    int minutes;
    bool hangUp;
  } endings[] = {
      {"hang-up", 60, true},
      {"idle limit", 60, false},
      {"time up", 1, false},
  };
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.how);
    GamePlatform fake;
    WriteDoor32(fake.gameDir, "Ann", ending.minutes);
    ToTheOnlineList(fake);
    if (ending.hangUp) fake.HangUpWhenShown("Press any key...");
    EXPECT_EQ(RunQgs({"-D" + fake.gameDir + "DOOR32.SYS"}), 0);
    ASSERT_NE(fake.socketOut.find("Ann"), std::string::npos);
    ASSERT_NE(fake.socketOut.find("Active now"), std::string::npos);  // she was listed
    std::string list;
    ReadFileText(GetOnlineFile(), list);
    EXPECT_EQ(list.find("Ann"), std::string::npos) << list;
  }
}

TEST(SessionEnd, QuitTakesTheCallerOffTheListOnce) {
  GamePlatform fake;
  WriteDoor32(fake.gameDir, "Ann", 60);
  ToTheOnlineList(fake);
  fake.Answer("Press any key...", " ");
  fake.Answer(kMultiMenu, "Q");
  fake.Answer("Select option: ", "Q");
  EXPECT_EQ(RunQgs({"-D" + fake.gameDir + "DOOR32.SYS"}), 0);
  std::string list;
  ReadFileText(GetOnlineFile(), list);
  EXPECT_EQ(list, "");
}

TEST(NoCaller, MultiplayerStaysClosedAndTheLogSaysWhyOnce) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-N1", "-S9"}, {"-N1", "-SSTDIO"}, {"-D{dir}DOOR32.SYS"}}) {
    SCOPED_TRACE(args.back());
    GamePlatform fake;
    WriteDoor32(fake.gameDir, "", 60);
    std::vector<std::string> line = args;
    if (line[0] == "-D{dir}DOOR32.SYS") line[0] = "-D" + fake.gameDir + "DOOR32.SYS";
    const bool stdio = line.size() > 1 && line[1] == "-SSTDIO";
    std::string keys = "\rNM MQ";
    if (stdio) {
      fake.Keys(keys);
    } else {
      fake.Answer("] to continue. -=> ", "\r");
      fake.Answer("[Y/N] -=> ", "N");
      fake.Answer("Select option: ", "M");
      fake.Answer("Press any key...", " ");
      fake.Answer("Select option: ", "M");
      fake.Answer("Press any key...", " ");
      fake.Answer("Select option: ", "Q");
    }
    EXPECT_EQ(RunQgs(line), 0);
    const std::string& screen = fake.out;
    EXPECT_EQ(Count(screen, "Multiplayer is closed: the BBS did not tell this door who you are."),
              2u);
    EXPECT_NE(screen.find("Sysop: start the door with a drop file (DOOR32.SYS) that names the "
                          "caller."),
              std::string::npos);
    EXPECT_EQ(screen.find(kMultiMenu), std::string::npos);
    EXPECT_EQ(Count(Log(fake), "Started without a caller's name"), 1u) << Log(fake);
  }
}

TEST(NoCaller, AKingdomIsNeverNamedWithABlank) {
  // ENTER at the name takes the BBS's name; without one the question
  // stays until a name is given.
  GamePlatform fake;
  fake.Answer("] to continue. -=> ", "\r");
  fake.Answer("[Y/N] -=> ", "N");
  fake.Answer("Select option: ", "K");
  fake.Answer("Queen? -=> ", "K");
  fake.Answer("known by sire? -=> ", "\r");
  fake.Answer("known by sire? -=> ", "zed\r");
  fake.HangUpWhenShown("Is this OK? [y/N] -=> ");
  EXPECT_EQ(RunQgs({"-N1", "-S9"}), 0);
  EXPECT_EQ(Count(fake.socketOut, "known by sire? -=> "), 2u);
  EXPECT_NE(fake.socketOut.find("\"King Zed\" Is this OK?"), std::string::npos);
}

TEST(DropFileArgument, ThePathMayFollowAsAnArgumentOfItsOwn) {
  GamePlatform fake;
  WriteDoor32(fake.gameDir, "Ann", 60);
  fake.Answer("] to continue. -=> ", "\r");
  fake.Answer("[Y/N] -=> ", "N");
  fake.Answer("Select option: ", "Q");
  EXPECT_EQ(RunQgs({"-D", fake.gameDir + "DOOR32.SYS"}), 0);
  EXPECT_EQ(DoorDropInfo.Alias, "Ann");
  EXPECT_NE(fake.socketOut.find("MAIN MENU"), std::string::npos);
}

TEST(DropFileArgument, ADropFileThatCannotBeUsedIsNamedInTheLogWithTheReason) {
  const struct {
    const char* name;
    bool make;
    const char* reason;
  } cases[] = {
      {"door32.sys", false, "No such file or directory"},
      {"caller.txt", true, "not a DOOR32.SYS, DOOR.SYS, DORINFO*.DEF or INFO.* file"},
      {"DOOR32.SYS", false, "not a file"},  // made a folder below
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GamePlatform fake;
    const std::string path = fake.gameDir + c.name;
    if (c.make) std::ofstream(path) << "2\n";
    if (std::string(c.reason) == "not a file") MakeFolder(path);
    EXPECT_EQ(RunQgs({"-D", path}), 0);
    EXPECT_NE(fake.out.find("Drop File Does Not Exist Or Is Not Supported:"), std::string::npos);
    EXPECT_NE(Log(fake).find("Could not use the drop file " + path + ": " + c.reason),
              std::string::npos)
        << Log(fake);
  }
}

}  // namespace
