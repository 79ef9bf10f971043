/*
 * Drives DoorStartup and the door's key reads against a FakePlatform whose keys, output, sleeps
 * and clock are all virtual, so each test can check exactly what a caller would see and when. The
 * fixture's Startup turns the DoorExit thrown in place of ending the process into a return code,
 * and RunUntilExit measures how many virtual seconds pass before a key read ends the session.
 * SocketSessionTest starts every test as node 1 on socket handle 7 with the start-up output
 * discarded, so the checks for idle time, time left, hang-up and the exit procedure run from a
 * known point.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "doorkit/door.h"
#include "doorkit/targetplatform.h"
#include "support/fake_platform.h"

namespace {

// The escape prefix that the expected colour and cursor sequences below begin with.
const std::string E = "\x1b[";

class SessionTest : public ::testing::Test {
 protected:
  // Runs DoorStartup on these arguments; returns the exit code when the
  // session ended during start-up, -1 when it started.
  int Startup(std::vector<std::string> args) {
    args.insert(args.begin(), "/bbs/doors/qgs");
    std::vector<char*> argv;
    // a.data() gives a writable char* (C++17), and the pointers stay valid because args is not
    // resized after this loop.
    for (auto& a : args) argv.push_back(a.data());
    // argv ends with a null pointer as usual, but argc counts only the real arguments.
    argv.push_back(nullptr);
    try {
      DoorStartup(static_cast<int>(args.size()), argv.data());
    } catch (const DoorExit& e) { return e.code; }
    return -1;
  }

  // Waits for keys until the session ends; returns the virtual seconds that
  // passed.
  double RunUntilExit() {
    int64_t start = fake.nowMs;
    // No keys are queued, so this read can only end through one of the session's checks throwing
    // DoorExit.
    EXPECT_THROW(DoorReadKey(), DoorExit);
    return static_cast<double>(fake.nowMs - start) / 1000.0;
  }

  FakePlatform fake;
};

TEST_F(SessionTest, LocalLoginDefaultsToSysop) {
  fake.Keys("\r");
  EXPECT_EQ(Startup({}), -1);
  EXPECT_TRUE(Stdio);
  // A local login runs no periodic checks, unlike the socket sessions below.
  EXPECT_FALSE(DoorSession.Events);
  EXPECT_TRUE(fake.rawMode);
  EXPECT_EQ(DoorDropInfo.Alias, "SYSOP");
  EXPECT_EQ(DoorDropInfo.RealName, "SYSOP");
  EXPECT_EQ(DoorDropInfo.AliasOrRealName, "SYSOP");
  std::string out = fake.TakeOut();
  EXPECT_NE(out.find("  " + E + "1;37m" + E + "44m  LOCAL LOGIN - FOR NODE 0" + E + "0;37m"),
            std::string::npos);
  EXPECT_NE(out.find("Run qgs /? for command-line usage help"), std::string::npos);
  EXPECT_NE(out.find("Name or handle " + E + "1;37m" + E + "40m:"), std::string::npos);
}

TEST_F(SessionTest, LocalLoginNodeAndRetryOnEmptyName) {
  // Each run of five backspaces empties the input, so the first Enter submits an empty name and
  // the prompt repeats before "Ann Lee" is typed.
  fake.Keys(std::string(5, '\b') + "\r" + std::string(5, '\b') + "Ann Lee\r");
  EXPECT_EQ(Startup({"-N3", "X", "-", "-L"}), -1);
  EXPECT_EQ(DoorDropInfo.Node, 3);
  EXPECT_EQ(DoorDropInfo.Alias, "Ann Lee");
  std::string out = fake.TakeOut();
  EXPECT_NE(out.find("LOCAL LOGIN - FOR NODE 3"), std::string::npos);
  // find and rfind differ only when the prompt appears at least twice.
  EXPECT_NE(out.find("Name or handle"), out.rfind("Name or handle"));  // asked twice
}

TEST_F(SessionTest, UsageScreen) {
  EXPECT_EQ(Startup({"-?"}), 0);
  std::string out = fake.TakeOut();
  EXPECT_NE(out.find("\r\n USAGE: qgs <PARAMETERS>\r\n\r\n"), std::string::npos);
  EXPECT_NE(out.find(" Example: qgs -DC:\\BBS\\NODE1\\DOOR32.SYS\r\n"), std::string::npos);
  EXPECT_NE(out.find("  -X         DISABLE COMM ROUTINES (STDIO MODE)\r\n"), std::string::npos);
  // The usage screen ends without a pause: either no sleep at all, or a last sleep of zero.
  EXPECT_TRUE(fake.sleeps.empty() || fake.sleeps.back() == 0);
  // A socket handle without a node, and a D switch without a path, also end here.
  EXPECT_EQ(Startup({"-S1000"}), 0);
  EXPECT_EQ(Startup({"-D"}), 0);
}

TEST_F(SessionTest, MissingDropFile) {
  EXPECT_EQ(Startup({"-D/no/such/file"}), 0);
  // A failed start pauses 2500 ms so the message can be read before exit.
  EXPECT_EQ(fake.sleeps.back(), 2500);
  std::string out = fake.TakeOut();
  EXPECT_NE(
      out.find("\r\n  Drop File Does Not Exist Or Is Not Supported:\r\n  /no/such/file\r\n\r\n"),
      std::string::npos);
}

TEST_F(SessionTest, UnknownSwitchesReachTheHook) {
  // Static, so that the captureless lambda given to DoorOnCLP can reach it.
  static std::vector<std::pair<char, std::string>> seen;
  seen.clear();
  DoorOnCLP = [](char key, const std::string& value) { seen.push_back({key, value}); };
  fake.Keys("\r");
  Startup({"-qfoo", "/L"});
  ASSERT_EQ(seen.size(), 2u);
  // The switch letter arrives upper-cased with the rest of the argument as its value, and a '/'
  // prefix works like '-'.
  EXPECT_EQ(seen[0], (std::pair<char, std::string>{'Q', "foo"}));
  EXPECT_EQ(seen[1], (std::pair<char, std::string>{'L', ""}));
}

TEST_F(SessionTest, StdioWhenTheHandleIsNotANumber) {
  EXPECT_EQ(Startup({"-N1", "-Sabc"}), -1);
  EXPECT_TRUE(Stdio);
  EXPECT_EQ(DoorDropInfo.ComNum, -1);
  EXPECT_EQ(DoorDropInfo.ComType, 2);
  EXPECT_TRUE(DoorSession.Events);
}

// ---- the periodic checks of a socket session ----

class SocketSessionTest : public SessionTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(Startup({"-N1", "-S7"}), -1);
    ASSERT_FALSE(Stdio);
    ASSERT_TRUE(DoorSession.Events);
    // Drops the start-up output so that each test searches only what follows.
    fake.TakeOut();
  }
};

TEST_F(SocketSessionTest, IdleTimeOut) {
  // Pushes the time limit far out so that the idle limit ends the session first.
  DoorDropInfo.MaxSeconds = 100000;
  double waited = RunUntilExit();
  // The idle limit is 300 s and it ends the session only once it has been passed, so the end comes
  // between 301 s and 303 s, plus the 2.5 s pause.
  EXPECT_GE(waited, 301);
  EXPECT_LT(waited, 303 + 2.5);
  EXPECT_NE(fake.socketOut.find("\r\n  Idle Time Limit Exceeded.  Returning To BBS...\r\n"),
            std::string::npos);
  EXPECT_EQ(fake.sleeps.back(), 2500);
}

TEST_F(SocketSessionTest, TimeUp) {
  DoorDropInfo.MaxSeconds = 10;
  double waited = RunUntilExit();
  EXPECT_GE(waited, 10);
  EXPECT_LT(waited, 12 + 2.5);
  EXPECT_NE(fake.socketOut.find("  Your Time Has Expired.  Returning To BBS..."),
            std::string::npos);
}

TEST_F(SocketSessionTest, HangUpEndsTheSessionWithinASecond) {
  fake.HangUp(5000);
  double waited = RunUntilExit();
  EXPECT_LE(waited, 5 + 1 + 2.5);
  // The hang-up message goes only to the local output, since the socket is no longer read.
  EXPECT_NE(fake.out.find("Caller Dropped Carrier.  Returning To BBS..."), std::string::npos);
  EXPECT_EQ(fake.socketOut.find("Caller Dropped Carrier"), std::string::npos);
}

// Global, so that the captureless warning hooks can append to it.
std::vector<std::pair<char, int>> g_warnings;  // ('I' idle or 'T' time, minutes) with the second

TEST_F(SocketSessionTest, WarningsAtTheTabledSeconds) {
  g_warnings.clear();
  static FakePlatform* f = &fake;
  DoorOnTimeOutWarning = [](uint8_t m) {
    g_warnings.push_back({'I', m});
    g_warnings.push_back({'s', DoorSecondsIdle()});
    (void)f;
  };
  DoorOnTimeUpWarning = [](uint8_t m) {
    g_warnings.push_back({'T', m});
    g_warnings.push_back({'s', DoorSecondsLeft()});
  };
  DoorDropInfo.MaxSeconds = 400;
  DoorSession.MaxIdle = 320;
  RunUntilExit();  // the idle limit ends it at 321 s
  // Worked case: MaxIdle 320 and MaxSeconds 400, with no key pressed. The idle warning for 5
  // minutes comes after 19 idle seconds (320 - 19 = 301 left); the time warning for 5 minutes
  // comes at 99 s elapsed (400 - 301). The session ends at 321 s, before the time warning for 1
  // minute would be due at 339 s.
  std::vector<std::pair<char, int>> expected = {
      // idle warnings at 301, 241, ... seconds before the limit; time-left
      // warnings at 301, 241, ... seconds left
      {'I', 5},   {'s', 19},  {'I', 4},   {'s', 79},  {'T', 5},   {'s', 301}, {'I', 3},
      {'s', 139}, {'T', 4},   {'s', 241}, {'I', 2},   {'s', 199}, {'T', 3},   {'s', 181},
      {'I', 1},   {'s', 259}, {'T', 2},   {'s', 121}, {'I', 0},   {'s', 319},
  };
  EXPECT_EQ(g_warnings, expected);
}

TEST_F(SocketSessionTest, ChecksRunAtMostOnceASecondAndIdleWaitsDoNotSpin) {
  static int checks;
  checks = 0;
  DoorOnTimeUpWarning = nullptr;
  // Replacing the hang-up hook means the hang-up never ends the session, so the hook simply counts
  // the checks until the idle limit fires.
  DoorOnHangup = [] { ++checks; };  // counts the carrier checks: every run makes one
  fake.HangUp();
  DoorDropInfo.MaxSeconds = 100000;
  fake.waits = 0;
  int64_t start = fake.nowMs;
  EXPECT_THROW(DoorReadKey(), DoorExit);  // the idle limit at last
  int64_t seconds = (fake.nowMs - start) / 1000;
  EXPECT_LE(checks, seconds + 1);
  EXPECT_GE(checks, seconds - 3);
  // At most two waits per virtual second, which would fail if the loop polled in a busy loop
  // between checks.
  EXPECT_LE(fake.waits, 2 * seconds + 2);  // no busy polling between checks
}

TEST_F(SocketSessionTest, ExitProcedureRestoresColourAndCursorAndCloses) {
  DoorDropInfo.MaxSeconds = 1;
  RunUntilExit();
  // The exit sequence resets the colour and background, then moves the cursor 255 rows down and
  // 255 columns left.
  std::string tail = E + "0;37m" + E + "40m" + E + "40m" + E + "255B" + E + "255D";
  EXPECT_EQ(fake.socketOut.substr(fake.socketOut.size() - tail.size()), tail);
  EXPECT_TRUE(fake.socketClosed);
}

TEST(BuildInfoTest, NamesThePlatformItWasBuiltFor) {
#if defined(__x86_64__)
  EXPECT_EQ(BuildInfo(), "Compiled for Linux (x86-64) (LNX64)");
  EXPECT_FALSE(IsRaspberryPi());
#endif
  EXPECT_TRUE(IsLinux());
  EXPECT_FALSE(IsWindows());
  EXPECT_FALSE(IsMSDOS());
}

}  // namespace
