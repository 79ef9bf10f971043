// Callers who try to keep a node: one who stops reading the screen, one who
// holds an escape sequence open a byte at a time, one wired to standard
// I/O whom the BBS forgot. The session's checks go on through every wait,
// and each case ends as its limit says. Virtual time throughout.
#include <gtest/gtest.h>

#include <string>

#include "doorkit/door.h"
#include "support/door_startup.h"
#include "support/fake_platform.h"

namespace {

// Which default ending ran: 'T' time up, 'I' idle, 'H' hang-up.
char g_ended = '\0';

void RecordEndings() {
  g_ended = '\0';
  DoorOnTimeUp = [] {
    g_ended = 'T';
    DefaultOnTimeUp();
  };
  DoorOnTimeOut = [] {
    g_ended = 'I';
    DefaultOnTimeOut();
  };
  DoorOnHangup = [] {
    g_ended = 'H';
    DefaultOnHangup();
  };
}

// A program that answers every key with a screenful, as the menus do.
void ServeKeysUntilTheSessionEnds() {
  const std::string screen(2000, 'x');
  for (;;) {
    DoorReadKey();
    DoorWrite(screen);
  }
}

class StuckCallerTest : public ::testing::Test {
 protected:
  FakePlatform fake;

  void SetUp() override {
    Startup({"-N1", "-S9"});
    fake.TakeOut();
    RecordEndings();
  }

  // Virtual seconds from now until the session ends.
  double SecondsUntilTheEnd(const std::function<void()>& run) {
    const int64_t start = fake.nowMs;
    EXPECT_THROW(run(), DoorExit);
    return static_cast<double>(fake.nowMs - start) / 1000.0;
  }

  // A caller who types a key every `everyMs` for an hour.
  void KeysEvery(int64_t everyMs) {
    for (int64_t at = 0; at < 3600 * 1000; at += everyMs) fake.SocketChunk("h", fake.nowMs + at);
  }
};

TEST_F(StuckCallerTest, ACallerWhoStopsReadingIsEndedByHisTimeLimit) {
  DoorDropInfo.MaxSeconds = 60;
  fake.sendRoom = 5000;  // two screens, then nothing more is read
  KeysEvery(100);
  const double took = SecondsUntilTheEnd(ServeKeysUntilTheSessionEnds);
  EXPECT_EQ(g_ended, 'T');
  EXPECT_GE(took, 60);
  EXPECT_LE(took, 61 + 2.5);
  // Its message could not be sent: dropped, as everything after it.
  EXPECT_EQ(fake.socketOut.find("Your Time Has Expired"), std::string::npos);
  EXPECT_LT(fake.outputWaits, 20) << "an output wait that spins";
}

TEST_F(StuckCallerTest, ACallerWhoReadsNothingIsIdleWhateverKeysHeSends) {
  DoorDropInfo.MaxSeconds = 100000;
  fake.sendRoom = 5000;
  KeysEvery(1000);
  const double took = SecondsUntilTheEnd(ServeKeysUntilTheSessionEnds);
  EXPECT_EQ(g_ended, 'I');
  EXPECT_LE(took, DoorSession.MaxIdle + 3 + 2.5);
}

TEST_F(StuckCallerTest, ACallerWhoStopsReadingAndHangsUpIsLetGoAtOnce) {
  DoorDropInfo.MaxSeconds = 100000;
  fake.sendRoom = 5000;
  fake.SocketChunk("hhh");
  fake.HangUp(30000);
  const double took = SecondsUntilTheEnd(ServeKeysUntilTheSessionEnds);
  EXPECT_EQ(g_ended, 'H');
  EXPECT_LE(took, 31);
}

TEST_F(StuckCallerTest, ASlowReaderGetsEveryByte) {
  fake.sendLimit = 100;  // the connection takes a little at a time
  fake.socketOut.clear();
  DoorWrite(std::string(5000, 'y'));
  EXPECT_TRUE(fake.socketOut == std::string(5000, 'y')) << fake.socketOut.size();
}

TEST_F(StuckCallerTest, AnEscapeSequenceHeldOpenDoesNotStopTheChecks) {
  DoorDropInfo.MaxSeconds = 60;
  fake.SocketChunk("\x1b[", fake.nowMs + 1000);
  for (int64_t at = 1400; at < 600 * 1000; at += 400) fake.SocketChunk("1", fake.nowMs + at);
  const double took = SecondsUntilTheEnd([] {
    for (;;) DoorReadKey();
  });
  EXPECT_EQ(g_ended, 'T');
  EXPECT_LE(took, 61 + 2.5);
  EXPECT_NE(fake.socketOut.find("Your Time Has Expired"), std::string::npos);
}

TEST_F(StuckCallerTest, AnUnfinishedSequenceEndsWithinHalfASecondOfItsEsc) {
  // A byte every 0.4 s would each have kept it open: the sequence is
  // dropped half a second after its ESC, whatever comes meanwhile.
  fake.SocketChunk("\x1b", 0);
  fake.SocketChunk("[", 400);
  fake.SocketChunk("1", 800);
  fake.SocketChunk("~", 1200);
  EXPECT_EQ(DoorReadKey(), '1');
  EXPECT_EQ(fake.nowMs, 800);
  EXPECT_EQ(DoorReadKey(), '~');
}

// ---- standard I/O ----

TEST(StandardIoSession, EndsByItsTimeLimitAndIdleLimitWithoutInput) {
  for (char limit : {'T', 'I'}) {
    SCOPED_TRACE(limit);
    FakePlatform fake;
    Startup({"-N1", "-Sabc"});
    ASSERT_TRUE(Stdio);
    RecordEndings();
    DoorDropInfo.MaxSeconds = limit == 'T' ? 60 : 100000;
    const int64_t start = fake.nowMs;
    EXPECT_THROW(DoorReadKey(), DoorExit);
    EXPECT_EQ(g_ended, limit);
    const double took = static_cast<double>(fake.nowMs - start) / 1000.0;
    EXPECT_LE(took, (limit == 'T' ? 61 : DoorSession.MaxIdle + 2) + 2.5);
    EXPECT_NE(fake.out.find(limit == 'T' ? "Your Time Has Expired" : "Idle Time Limit Exceeded"),
              std::string::npos);
    EXPECT_LT(fake.waits, 20) << "a wait that spins";
  }
}

TEST(StandardIoSession, ALocalLoginRunsNoChecks) {
  FakePlatform fake;
  fake.Keys("\r");
  Startup({});
  EXPECT_FALSE(DoorSession.Events);
}

}  // namespace
