/*
 * Checks the monthly update that Produce runs: immigration, taxes, soldiers' pay, then food for
 * the army and the citizens. Each test sets counters with SetCounters and calls Produce on the
 * player or the computer. It then reads the screen text with fake.TakeOut, which leaves the next
 * check only its own output, and compares the counters and the turn log. The worked numbers fit
 * one gold of tax per civilian, one gold of pay per soldier, two sacks per soldier and one per
 * civilian. Shortage, negative and INT32_MAX cases check that counters stop or saturate instead of
 * wrapping.
 */
#include <gtest/gtest.h>

#include <climits>

#include "support/game_world.h"

namespace {

using Lines = std::vector<std::string>;

class ProduceTest : public GameWorldTest {
 protected:
  // Everything up to the first report line.
  std::string Heading(int colour) {
    // ESC[255D moves the cursor to the far left and ESC[30C then moves it 30 columns right,
    // centring the title. The tests below pass colour 2 for the player and 3 for the computer.
    return CRLF + A(15) + "\x1b[255D\x1b[30C* Monthly Update *" + CRLF + CRLF + A(colour);
  }
};

// A 15000 kastle brings 150 immigrants, so taxes are taken on 14150 civilians. Pay is one gold for
// each of the 3000 soldiers, so gold rises by the net 11150, from 18000 to 29150. Food falls by 2
// x 3000 + 14150, from 250000 to 229850.
TEST_F(ProduceTest, WorkedExample) {
  StartTurnLog();
  SetCounters(
      *Player,
      {.Kastle = 15000, .Soldiers = 3000, .Civilians = 14000, .Gold = 18000, .Food = 250000});
  Player->Produce();

  EXPECT_EQ(fake.TakeOut(), Heading(2) +
                                "* 150 civilians have immigrated to your kastle.\r\n"
                                "* 14150 gold was collected in taxes!\r\n"
                                "* 3000 gold was paid to your soldiers.\r\n"
                                "* Treasury increased by 11150 gold pieces!\r\n"
                                "* 6000 sacks of food were consumed by your army.\r\n"
                                "* 14150 sacks of food were consumed by your citizens.\r\n"
                                "\r\n");
  EXPECT_EQ(
      GetCounters(*Player),
      (Counters{
          .Kastle = 15000, .Soldiers = 3000, .Civilians = 14150, .Gold = 29150, .Food = 229850}));
  EXPECT_EQ(TurnLog(),
            Lines({"[TEXT:150 civilians immigrated]", "[TEXT:14150 gold collected in taxes]",
                   "[TEXT:3000 gold paid to soldiers]", "[TEXT:Treasury increased by 11150 gold]",
                   "[TEXT:6000 sacks of food consumed by army]",
                   "[TEXT:14150 sacks of food consumed by citizens]"}));
  // Produce asks for no random draws, so the counters alone decide the whole update.
  EXPECT_TRUE(fake.drawsAsked.empty());
}

TEST_F(ProduceTest, ShortagesOfGoldAndFoodForTheComputer) {
  StartTurnLog();
  // No kastle worth immigrating to, an empty treasury and one sack of food.
  SetCounters(*Computer, {.Kastle = 99, .Soldiers = 40, .Civilians = 30, .Gold = 0, .Food = 1});
  // The computer's shortage lines are wrapped in A(140) with A(11, kAfterBlink) after them. The
  // player's use A(10, kAfterBlink), as the next test shows.
  Computer->Produce();

  // 30 taxed, 30 of the 40 paid, nobody fed: the army starves, then all but
  // one citizen.
  EXPECT_EQ(
      fake.TakeOut(),
      Heading(3) + "* 30 gold was collected in taxes!\r\n" + A(140) +
          "* 10 of King Computer's men defected from not being paid!!\r\n" + A(11, kAfterBlink) +
          "* 30 gold was paid to King Computer's soldiers.\r\n" + A(140) +
          "* 30 of King Computer's soldiers have starved to death!!\r\n" + A(11, kAfterBlink) +
          "* 0 sacks of food were consumed by King Computer's army.\r\n" + A(140) +
          "* 29 of King Computer's citizens have starved to death!!\r\n" + A(11, kAfterBlink) +
          "* 1 sacks of food were consumed by King Computer's citizens.\r\n\r\n");
  // Soldiers are fed whole, at two sacks each. One sack feeds none of them, so all 30 starve and
  // none is eaten; the citizens then eat that sack, which keeps 1 of the 30 alive.
  EXPECT_EQ(GetCounters(*Computer),
            (Counters{.Kastle = 99, .Soldiers = 0, .Civilians = 1, .Gold = 0, .Food = 0}));
  // Defection and starvation lines are shown on screen but are not logged.
  EXPECT_EQ(TurnLog(),
            Lines({"[TEXT:30 gold collected in taxes]", "[TEXT:30 gold paid to soldiers]",
                   "[TEXT:0 sacks of food consumed by army]",
                   "[TEXT:1 sacks of food consumed by citizens]"}));
}

// With no civilians there are no taxes, so an empty treasury pays none of the 7 soldiers and every
// one defects. No tax line is shown, and with no soldiers left there is no army food line either.
TEST_F(ProduceTest, EveryUnpaidSoldierDefectsFromAnEmptyTreasury) {
  SetCounters(*Player, {.Soldiers = 7, .Gold = 0, .Food = 100});
  Player->Produce();
  EXPECT_EQ(fake.TakeOut(), Heading(2) + A(140) +
                                "* 7 of your men defected from not being paid!!\r\n" +
                                A(10, kAfterBlink) + "* 0 gold was paid to your soldiers.\r\n\r\n");
  EXPECT_EQ(Player->Soldiers, 0);
}

// The net change is taxes minus pay. 500 - 0 gives an increase, 500 - 500 gives no line at all,
// and 500 - 800 gives a decrease of 300, which the 1000 gold start can cover.
TEST_F(ProduceTest, TreasuryLineFollowsTheNetChange) {
  struct Case {
    Counters in;
    std::string treasuryLine;  // empty: none
  };
  const Case cases[] = {
      {{.Civilians = 500, .Gold = 0, .Food = 10000}, "* Treasury increased by 500 gold pieces!"},
      {{.Soldiers = 500, .Civilians = 500, .Gold = 0, .Food = 10000}, ""},
      {{.Soldiers = 800, .Civilians = 500, .Gold = 1000, .Food = 10000},
       "* Treasury DECREASED by 300 gold pieces!"},
  };
  for (const Case& c : cases) {
    SetCounters(*Player, c.in);
    Player->Produce();
    std::string out = fake.TakeOut();
    // The count also catches a duplicated treasury line, which a plain search would miss.
    EXPECT_EQ(Count(out, "Treasury"), c.treasuryLine.empty() ? 0u : 1u) << out;
    if (!c.treasuryLine.empty()) { EXPECT_NE(out.find(c.treasuryLine + CRLF), std::string::npos); }
  }
}

TEST_F(ProduceTest, NoCiviliansStillLogsTheTaxLine) {
  StartTurnLog();
  SetCounters(*Player, {.Gold = 5, .Food = 5});
  Player->Produce();
  // Zero taxes are logged but not shown, so with nothing else to report only the heading and one
  // closing CRLF remain.
  EXPECT_EQ(fake.TakeOut(), Heading(2) + CRLF);
  EXPECT_EQ(TurnLog(), Lines({"[TEXT:0 gold collected in taxes]"}));
}

// Immigration of 21474836 and the taxes clamp civilians and gold at INT32_MAX, and paying
// INT32_MAX soldiers then empties the treasury. INT32_MAX sacks feed 1073741823 soldiers at two
// each, using 2147483646 and starving 1073741824. The one sack left feeds one citizen.
TEST_F(ProduceTest, CountersAtTheirLimitsStayInRange) {
  SetCounters(*Player, {.Kastle = INT32_MAX,
                        .Soldiers = INT32_MAX,
                        .Civilians = INT32_MAX,
                        .Gold = INT32_MAX,
                        .Food = INT32_MAX});
  Player->Produce();
  std::string out = fake.TakeOut();
  // Taxes and immigration saturate; the army is paid, then fed half the food.
  EXPECT_NE(out.find("* 21474836 civilians have immigrated"), std::string::npos);
  EXPECT_NE(out.find("* 1073741824 of your soldiers have starved"), std::string::npos);
  EXPECT_NE(out.find("* 2147483646 sacks of food were consumed by your army."), std::string::npos);
  EXPECT_EQ(Player->Soldiers, 1073741823);
  EXPECT_EQ(Player->Gold, 0);
  EXPECT_EQ(Player->Food, 0);
  EXPECT_EQ(Player->Civilians, 1);
}

// A counter below zero counts as nothing to pay or eat with. It keeps its value while the soldiers
// or citizens it should cover leave or starve.
TEST_F(ProduceTest, DebtsFromADamagedFileNeverMakeCountersNegative) {
  SetCounters(*Player, {.Soldiers = 50, .Civilians = 0, .Gold = INT32_MIN, .Food = INT32_MIN});
  Player->Produce();
  std::string out = fake.TakeOut();
  EXPECT_NE(out.find("* 50 of your men defected"), std::string::npos);
  EXPECT_EQ(Player->Soldiers, 0);
  EXPECT_EQ(Player->Gold, INT32_MIN);
  EXPECT_EQ(Player->Food, INT32_MIN);

  // Gold is positive here, so the army and citizens are lost to the food of -7, which feeds nobody
  // and stays as it was.
  SetCounters(*Player, {.Soldiers = 50, .Civilians = 10, .Gold = 100, .Food = -7});
  Player->Produce();
  EXPECT_EQ(Player->Soldiers, 0);
  EXPECT_EQ(Player->Civilians, 0);
  EXPECT_EQ(Player->Food, -7);
}

}  // namespace
