/*
 * Tests the main menu and the program's top level against the fake platform, which feeds scripted
 * keys and records every byte written, every sleep and the files it keeps. ShowMainMenu is checked
 * byte for byte and, through AnsiWrite, cell for cell on the local screen. RunProgram drives
 * QgsMain through the login, the introduction and the sound question, and the tests then search
 * its output for each screen's text. SetUp resets the shared globals, and some tests check globals
 * that the run leaves behind: the alias, Music, Player and Computer.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "doorkit/ansiwrite.h"
#include "doorkit/crt2.h"
#include "doorkit/door.h"
#include "game/common/globals.h"
#include "game/common/gamedir.h"
#include "game/shell/mainmenu.h"
#include "game/common/music.h"
#include "game/common/textutil.h"
#include "game/kingdom/player.h"
#include "support/door_bytes.h"
#include "support/game_state.h"
#include "support/file_text.h"
#include "support/screen_support.h"

namespace {

// ANSI control-sequence introducer: with "2J" it clears the screen and with "1;1f" it puts the
// cursor home.
const std::string E = "\x1b[";

// Each test gets a fresh fake, and SetUp puts the globals back to one known state (pipe writing
// off, music on, default configuration), so nothing carries over from an earlier test.
class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DoorSession.PipeWrite = false;
    Music = true;
    Config = TConfig{};
  }
  GamePlatform fake;
};

TEST_F(MainMenuTest, DrawsTheFramedMenuByteForByte) {
  fake.Keys("k");
  // The key is typed in lower case but comes back upper-cased, and the echo after the prompt is an
  // upper-case K.
  EXPECT_EQ(ShowMainMenu(), 'K');
  // The four kinds of frame row each have a two-space margin, an edge byte, 42 filler bytes and
  // the closing edge byte.
  const std::string top = "  \xC9" + std::string(42, '\xCD') + "\xBB\r\n";
  const std::string mid = "  \xCC" + std::string(42, '\xCD') + "\xB9\r\n";
  const std::string bottom = "  \xC8" + std::string(42, '\xCD') + "\xBC\r\n";
  const std::string empty = "  \xBA" + std::string(42, ' ') + "\xBA\r\n";
  // A menu row resets to colour 2 for the left edge, switches to the item's colour for its
  // 42-character text, then returns to colour 2 for the right edge.
  auto item = [](int colour, const std::string& text) {
    return A(2) + "  \xBA" + A(colour) + text + A(2) + "\xBA\r\n";
  };
  std::string expected = E + "2J" + E + "1;1f" + "\r\n" + A(2) + top + "  \xBA" + A(10) +
                         "    VEREVAR & URUZODEDO 25 - MAIN MENU    " + A(2) + "\xBA\r\n" + mid +
                         empty + item(14, "  [K] Klassic Mode (vs Computer)          ") +
                         item(11, "  [M] Multiplayer (Player vs Player)      ") +
                         item(10, "  [R] Rankings & Statistics               ") +
                         item(3, "  [H] Help & Instructions                 ") +
                         item(12, "  [Q] Quit to BBS                         ") + empty + bottom +
                         "\r\n" + A(14) + "  Select option: " + "K\r\n";
  EXPECT_EQ(fake.TakeOut(), expected);
}

TEST_F(MainMenuTest, LandsOnTheLocalScreenCellForCell) {
  // The local screen sees the bytes as the door writes them, in step with
  // the colour the door tracks.
  fake.terminal = false;
  // With the terminal off, the written bytes go through AnsiWrite into the local screen buffer, so
  // cells are compared rather than bytes. The hook is removed before the checks.
  fake.onStdout = [](std::string_view bytes) { AnsiWrite(std::string(bytes)); };
  fake.Keys("k");
  ShowMainMenu();
  fake.onStdout = nullptr;

  TScreenBuffer want = BlankScreen();
  const std::string edge(42, '\xCD');
  // Rows count from 1. The leading "\r\n" leaves row 1 empty, so the frame starts on row 2. The
  // margin and edge fill columns 1 to 3, the text fills columns 4 to 45, and the right edge sits
  // at 4 + 42 = 46.
  auto boxed = [&](int y, uint8_t colour, const std::string& text) {
    Paint(want, 1, y, 2, "  \xBA");
    Paint(want, 4, y, colour, text);
    Paint(want, 46, y, 2, "\xBA");
  };
  Paint(want, 1, 2, 2, "  \xC9" + edge + "\xBB");
  boxed(3, 10, "    VEREVAR & URUZODEDO 25 - MAIN MENU    ");
  Paint(want, 1, 4, 2, "  \xCC" + edge + "\xB9");
  boxed(5, 2, std::string(42, ' '));
  boxed(6, 14, "  [K] Klassic Mode (vs Computer)          ");
  boxed(7, 11, "  [M] Multiplayer (Player vs Player)      ");
  boxed(8, 10, "  [R] Rankings & Statistics               ");
  boxed(9, 3, "  [H] Help & Instructions                 ");
  boxed(10, 12, "  [Q] Quit to BBS                         ");
  boxed(11, 2, std::string(42, ' '));
  Paint(want, 1, 12, 2, "  \xC8" + edge + "\xBC");
  Paint(want, 1, 14, 14, "  Select option: K");
  EXPECT_EQ(ScreenDiff(want), "");
  // After "K\r\n" the cursor is at the start of the row below the prompt: zero-based column 0, row
  // 14, packed as column + row * 256.
  EXPECT_EQ(WhereXYAbs(), 0 + 14 * 256);
}

TEST_F(MainMenuTest, GameDirIsTheExecutablesFolder) {
  EXPECT_EQ(GetGameDir(), fake.gameDir);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The working directory with a slash appended; the root is already "/" and gets none.
  const std::string here = std::string(cwd) == "/" ? "/" : std::string(cwd) + "/";
  const struct {
    const char* exe;
    std::string dir;
  } cases[] = {
      {"/qgs", "/"},  // the root keeps its "/"
      {"/usr/games/qgs", "/usr/games/"},
      {"//qgs", "//"},
      {"qgs", here},  // no folder part: the working directory
  };
  // Each executable path gives its folder part with the trailing slash kept; a bare name falls
  // back to the working directory.
  for (const auto& c : cases) {
    fake.executablePath = c.exe;
    EXPECT_EQ(GetGameDir(), c.dir) << c.exe;
  }
}

// Runs the whole program in local mode with the given keys after the login
// (Enter), the introduction (Enter) and the sound question (N).
std::string RunProgram(GamePlatform& fake, const std::string& keys) {
  fake.Keys("\r\rn" + keys);
  char arg0[] = "/usr/games/qgs";
  char* argv[] = {arg0, nullptr};
  // QgsMain returns 0 after the caller quits, and only then is the output taken.
  EXPECT_EQ(QgsMain(1, argv), 0);
  return fake.TakeOut();
}

TEST_F(MainMenuTest, QuitSaysGoodbyeWithTheConfiguredBbsName) {
  // The second line of qgs.cfg supplies the BBS name used in the goodbye.
  PutText(fake.gameDir + "qgs.cfg", "Ann\nDragon's Lair BBS\n");
  std::string out = RunProgram(fake, "xq");
  // A local run switches to raw mode, takes SYSOP as the caller's alias, and the N to the sound
  // question turns Music off.
  EXPECT_TRUE(fake.rawMode);
  EXPECT_EQ(HoldAliasForWrite, "SYSOP");
  EXPECT_FALSE(Music);
  // The echoed Q, three line breaks, colour 6 and the configured name end the output; the last
  // sleep recorded is 2000 ms.
  std::string goodbye = "Q\r\n\r\n\r\n" + A(6) + "Returning to Dragon's Lair BBS...\r\n";
  EXPECT_EQ(out.substr(out.size() - goodbye.size()), goodbye);
  ASSERT_FALSE(fake.sleeps.empty());
  EXPECT_EQ(fake.sleeps.back(), 2000);
  // x is no menu key: the menu is drawn once more.
  size_t first = out.find("MAIN MENU");
  EXPECT_NE(out.find("MAIN MENU", first + 1), std::string::npos);
}

TEST_F(MainMenuTest, QuitTakesTheCallerOffTheOnlineList) {
  // Each entry is an alias line followed by a date-time line. Quitting drops only the running
  // caller's SYSOP entry and leaves Ann's.
  PutText(fake.gameDir + "qgs-online.dat", "Ann\n9-12-26 11:59:00\nSYSOP\n9-12-26 11:59:30\n");
  RunProgram(fake, "q");
  EXPECT_EQ(TextOf(fake.gameDir + "qgs-online.dat"), "Ann\n9-12-26 11:59:00\n");
}

TEST_F(MainMenuTest, HelpScreen) {
  std::string out = RunProgram(fake, "h q");
  size_t help = out.find("* HELP & INSTRUCTIONS *");
  ASSERT_NE(help, std::string::npos);
  // Centred as a 25-character text: column 27.
  EXPECT_EQ(out.substr(help - 13, 13), E + "255D" + E + "26C  ");
  for (const char* line :
       {"Klassic Mode: Battle King Computer to destroy his kastle, defeat\r\n",
        "              Games are turn-based and async.\r\n",
        "  - Send assassins to eliminate your opponent\r\n\r\nPress any key..."}) {
    EXPECT_NE(out.find(line, help), std::string::npos) << line;
  }
}

TEST_F(MainMenuTest, RankingsShowThisMonthsBoardThenWaitForAKey) {
  PutText(fake.gameDir + "qgs-best.asc", "THIS MONTH\n");
  PutText(fake.gameDir + "qgs-last.asc", "LAST MONTH\n");
  std::string out = RunProgram(fake, "r q");
  // The board file's line comes after a clear and home, with its "\n" written as "\r\n", followed
  // by a blank line and the pause.
  const std::string board =
      "R\r\n" + E + "2J" + E + "1;1f" + A(10) + A(2) + "THIS MONTH\r\n\r\nPress any key...";
  size_t at = out.find(board);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(out.find("LAST MONTH"), std::string::npos);
  // The key after the pause is no menu choice: the menu comes back.
  EXPECT_NE(out.find("MAIN MENU", at), std::string::npos);
}

TEST_F(MainMenuTest, KlassicSetsUpTheKingdomAndFreesItAfterwards) {
  // Both kingdoms' forces drawn at their least, then the caller moves first:
  // she surrenders, answers the two pauses and declines another game.
  for (int i = 0; i < 19; ++i) fake.Draws({0});
  // k picks Klassic, q picks Queen, then the name with its double space, Enter and y; after that
  // QY, xx, n, and finally q at the main menu.
  std::string out = RunProgram(fake,
                               "kqgrey  wolf\ry"
                               "QYxx"
                               "n"
                               "q");
  // Each word of the name is capitalised and the double space is kept.
  EXPECT_NE(out.find("\"Queen Grey  Wolf\" Is this OK? [y/N] -=> "), std::string::npos);
  EXPECT_NE(out.find("Play again? [Y/N] -=> "), std::string::npos);
  // Both kingdoms are freed once the game ends, leaving these null.
  EXPECT_EQ(Player, nullptr);
  EXPECT_EQ(Computer, nullptr);
}

TEST_F(MainMenuTest, MultiplayerMenuKeys) {
  // x redraws; R asks which table (A all-time, anything else this month's);
  // W lists who is online; V asks for a game; Q goes back to the main menu.
  std::string out = RunProgram(fake,
                               "m"
                               "x"
                               "ra "
                               "rz "
                               "w "
                               "v\r"
                               "q"
                               "q");
  const std::string prompt = "*  C,J,P,V,R,W,Q -=> ";
  // One lobby for each menu drawn, and one more for V's own.
  EXPECT_EQ(Count(out, " Royalty - "), 7u);
  EXPECT_EQ(Count(out, prompt), 6u);
  const std::string ask = A(10) + "Show [M] Monthly or [A] All-Time rankings? ";
  // The R echo, a blank line, the question and the echoed A must appear together after a lobby
  // prompt.
  size_t at = out.find(prompt + "R\r\n\r\n" + ask + "A\r\n");
  ASSERT_NE(at, std::string::npos);
  const size_t allTime = out.find("* All-Time PvP Rankings *", at);
  const size_t monthly = out.find("* PvP Rankings for December *", at);
  ASSERT_NE(allTime, std::string::npos);
  ASSERT_NE(monthly, std::string::npos);
  // A shows the all-time table; the later Z shows this month's table, which the fake clock places
  // in December.
  EXPECT_LT(allTime, monthly);
  EXPECT_NE(out.find(ask + "Z\r\n", allTime), std::string::npos);
  EXPECT_NE(out.find("\r\nPress any key...", monthly), std::string::npos);
  // W marks the caller online first.
  at = out.find("* Who is Online in G&S *");
  ASSERT_NE(at, std::string::npos);
  // The caller appears as SYSOP, padded to 30 columns, before "Active now".
  EXPECT_NE(out.find(Format("%-30s Active now", "SYSOP"), at), std::string::npos);
  EXPECT_NE(out.find("View which game? (Enter game number or [ENTER] to cancel): "),
            std::string::npos);
  // The final Q at this prompt leads back to the main menu.
  at = out.find(prompt + "Q\r\n");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(out.find("MAIN MENU", at), std::string::npos);
}

}  // namespace
