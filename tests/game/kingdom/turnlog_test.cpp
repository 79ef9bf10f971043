/*
 * Checks the turn log's append calls. Before StartTurnLog, every log call and a whole month of
 * production leave TurnLogging false and CurrentTurnActions null. After StartTurnLog, each call
 * appends its lines in call order.
 */
#include <gtest/gtest.h>

#include "support/game_world.h"

namespace {

using Lines = std::vector<std::string>;

class TurnLogTest : public GameWorldTest {};

TEST_F(TurnLogTest, WithoutAListEveryOperationDoesNothing) {
  LogTurnAction("soldier_attack", "details");
  LogTurnResult("soldier_loss", "3");
  LogMusic("GRONEL_BOOMS:2");
  LogText("hello");
  LogLine("plain");
  EXPECT_FALSE(TurnLogging());
  EXPECT_EQ(CurrentTurnActions, nullptr);

  // A whole month of Klassic play leaves no list behind either.
  SetCounters(*Player,
              {.Kastle = 15000, .Soldiers = 10, .Civilians = 100, .Gold = 50, .Food = 500});
  Player->Produce();
  EXPECT_EQ(CurrentTurnActions, nullptr);
}

TEST_F(TurnLogTest, EachOperationAppendsItsLinesInOrder) {
  StartTurnLog();
  LogTurnAction("assassin", "");
  // An action with an empty detail adds only the ACTION line. A non-empty detail adds a DETAIL
  // line after it.
  EXPECT_EQ(TurnLog(), Lines({"[ACTION:assassin]"}));
  LogTurnAction("assassin", "at night");
  LogTurnResult("soldier_loss", "42");
  LogMusic("MFT80O5L64FP64CFP64F");
  LogText("No damage!");
  LogLine("Passed turn (no action)");
  // LogLine's text goes in bare. The other calls wrap theirs in brackets behind a tag, and RESULT
  // joins the name and value with a colon.
  EXPECT_EQ(TurnLog(), Lines({"[ACTION:assassin]", "[ACTION:assassin]", "[DETAIL:at night]",
                              "[RESULT:soldier_loss:42]", "[MUSIC:MFT80O5L64FP64CFP64F]",
                              "[TEXT:No damage!]", "Passed turn (no action)"}));
}

}  // namespace
