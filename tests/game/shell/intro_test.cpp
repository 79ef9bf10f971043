// The introduction's sound question, as the caller's terminal receives it.
#include <gtest/gtest.h>

#include "doorkit/door.h"
#include "game/common/music.h"
#include "game/shell/intro.h"
#include "support/game_world.h"
#include "support/game_state.h"

namespace {

const std::string kContinue = "] to continue. -=> ";

class IntroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DoorSession.PipeWrite = false;
    DoorDropInfo.RealName = "Tess Cole";
    Music = true;
  }
  // What follows the ENTER prompt.
  std::string AfterEnterPrompt() {
    const std::string out = fake.TakeOut();
    const size_t at = out.rfind(kContinue);
    return at == std::string::npos ? out : out.substr(at + kContinue.size());
  }
  GamePlatform fake;
};

TEST_F(IntroTest, ACp437SessionPlaysTheSoundTestAndAsks) {
  fake.Keys("\ry");
  ShowIntro();
  EXPECT_EQ(AfterEnterPrompt(), A(13) + A(13) + Tune(kDraftTune) + "\r\n" + A(2) +
                                    "If your terminal supports ANSI sound, you just heard some.\r\n"
                                    "If it doesnt, you just saw some weird characters.\r\n\r\n" +
                                    A(10) + "Do you want the ANSI sound effects? [Y/N] -=> " +
                                    A(2) + "Y\r\n" + Tune(kFanfare));
  EXPECT_TRUE(Music);
}

// UTF-8 output strips every tune, so a -U caller would be told of a sound
// test that never came: sound stays off and nothing is asked.
TEST_F(IntroTest, AUtf8SessionLeavesSoundOffAndDoesNotAsk) {
  DoorCharset = csUTF8;
  fake.Keys("\r");  // no key for a question: asking would exhaust the script
  ShowIntro();
  EXPECT_EQ(AfterEnterPrompt(), A(13) + A(13) + "\r\n");
  EXPECT_FALSE(Music);
}

}  // namespace
