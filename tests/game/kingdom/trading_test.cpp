/*
 * Checks trading post purchases through two calls. Purchase runs the dialogue that asks how much
 * to buy and returns whether anything was bought. LoadWagons charges the gold, adds the goods and
 * plays one wagon tune per load. Keys come from fake.Keys, and a completed purchase is logged with
 * the amount asked for and its price. Prices fit the trading menu: 100 gold a gronel, 1000 a
 * guard, 7500 an assassin, 25000 a slingard, 5 sacks of food per gold and 10 gold per kastle
 * point.
 */
#include <gtest/gtest.h>

#include <climits>

#include "game/kingdom/goods.h"
#include "support/game_world.h"

namespace {

using Lines = std::vector<std::string>;

// The sound of one wagon load. The wagon test expects exactly this string repeated once per load.
const std::string kWagon = Tune("MFT80O5L64FP64CFP64F");
// The opening lines of the Purchase dialogue, telling the player how to leave it.
const std::string kAbortHint =
    CRLF + A(78) + "Press " + A(79) + "[ENTER]" + A(78) + " to abort." + A(14) + CRLF + CRLF;
const std::string kThanks = CRLF + A(9) + "* A real pleasure serving you sire! *" + CRLF;

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}
// The size check comes first so the start position cannot underflow when the suffix is longer than
// the string.
bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

class TradingTest : public GameWorldTest {};

// Need is 50 x 2 + 100 = 200 sacks a month, so 1000 sacks last 5 months. 100 gold buys 500 sacks,
// which adds 500 / 200 = 2 whole months. Asking for 3 sacks charges one whole gold and delivers
// its 5 sacks.
TEST_F(TradingTest, ThreeSacksOfFoodBringFiveForOneGold) {
  StartTurnLog();
  SetCounters(*Player, {.Soldiers = 50, .Civilians = 100, .Gold = 100, .Food = 1000});
  fake.Keys("3\r");
  EXPECT_TRUE(Player->Purchase(kFood));

  const std::string out = fake.TakeOut();
  EXPECT_TRUE(
      StartsWith(out, kAbortHint + A(4) +
                          "You have 1000 sacks of food.\r\n"
                          "This is enough to feed your population for 5 months.\r\n"
                          "You have 100 gold and can afford 500 sacks of food.\r\n"
                          "This will increase your reserves of food by 2 months.\r\n"
                          "You need 200 sacks of food per month to feed your population.\r\n" +
                          A(12) + CRLF + "Buy how many sacks? (M = MAX) -=> " + A(4) + A(11)))
      << out;
  // Five sacks make no wagon load.
  EXPECT_TRUE(EndsWith(
      out, A(3) + CRLF + "Loading your wagons sire. Thank you for your gold!" + CRLF + kThanks))
      << out;
  EXPECT_EQ(Player->Food, 1005);
  EXPECT_EQ(Player->Gold, 99);
  // The log keeps the amount asked for and its price.
  EXPECT_EQ(TurnLog(), Lines({"[TEXT:PURCHASE:food:3:0.6]"}));
}

// At 100 gold each, 250 gold affords 2 gronels. The 5 asked for is refused and the prompt repeats;
// then M buys the 2, leaving 50 gold.
TEST_F(TradingTest, AnAmountAboveWhatTheGoldBuysAsksAgain) {
  StartTurnLog();
  SetCounters(*Player, {.Gold = 250});
  fake.Keys("5\rm\r");
  EXPECT_TRUE(Player->Purchase(kGronels));
  const std::string out = fake.TakeOut();
  const std::string prompt =
      A(13) + "You can afford 2 gronels." + A(11) + " Buy how many? (M = MAX) -=> ";
  EXPECT_TRUE(StartsWith(out, kAbortHint + prompt)) << out;
  EXPECT_EQ(Count(out, prompt), 2u);
  EXPECT_EQ(Player->Gronels, 2);
  EXPECT_EQ(Player->Gold, 50);
  EXPECT_EQ(TurnLog(), Lines({"[TEXT:PURCHASE:gronels:2:200]"}));
}

// In every case Purchase returns false and gold and guards stay as set, and the log, started once,
// stays empty across all cases. Only an amount above what the gold buys brings the prompt back. An
// overlong number or digits followed by M end the dialogue at once.
TEST_F(TradingTest, NothingBoughtWithoutAPositiveAffordableAmount) {
  StartTurnLog();
  struct Case {
    int32_t gold;
    std::string keys;
    size_t prompts;
  };
  const Case cases[] = {
      {999, "1\r\r", 2},  // cannot afford one guard: only Enter, 0 or M leave
      {999, "0\r", 1},           {999, "M\r", 1},  // M buys the maximum, here nothing
      {5000, "9999999999\r", 1},                   // more than a number holds
      {5000, "12m\r", 1},                          // an M after the digits
      {5000, "\r", 1},
  };
  for (const Case& c : cases) {
    Player->Gold = c.gold;
    Player->Guards = 3;
    fake.Keys(c.keys);
    EXPECT_FALSE(Player->Purchase(kGuards)) << c.keys;
    const std::string out = fake.TakeOut();
    EXPECT_EQ(Count(out, "Buy how many?"), c.prompts) << c.keys;
    EXPECT_EQ(out.find("Loading"), std::string::npos) << c.keys;
    EXPECT_EQ(Player->Gold, c.gold);
    EXPECT_EQ(Player->Guards, 3);
  }
  EXPECT_TRUE(TurnLog().empty());
}

TEST_F(TradingTest, WagonLoadsRoundHalvesToEven) {
  struct Case {
    std::string prop;
    int32_t count;
    size_t wagons;
  };
  const Case cases[] = {
      {"gronels", 250, 2}, {"gronels", 350, 4}, {"gronels", 49, 0}, {"guards", 15, 2},
      {"assassins", 2, 2}, {"slingards", 1, 3}, {"food", 30000, 2}, {"food", 10000, 0},
      {"kastle", 1500, 2}, {"kastle", 2500, 2},
  };
  for (const Case& c : cases) {
    Player->LoadWagons(c.prop, c.count);
    EXPECT_EQ(fake.TakeOut(),
              [&] {
                std::string s;
                for (size_t i = 0; i < c.wagons; ++i) s += kWagon;
                return s;
              }())
        << c.prop << " " << c.count;
  }
}

TEST_F(TradingTest, DeliveryTakesThePriceAndAddsTheGoods) {
  struct Case {
    std::string prop;
    int32_t count;
    // A pointer to the counter the goods go into, which lets one loop cover every kind of goods.
    int32_t Counters::*field;
    int32_t delivered, paid;
  };
  // Food is charged in whole gold. 3 sacks cost 1 gold and bring that gold's 5 sacks, while 10
  // sacks cost exactly 2.
  const Case cases[] = {
      {"gronels", 3, &Counters::Gronels, 3, 300},
      {"guards", 3, &Counters::Guards, 3, 3000},
      {"assassins", 3, &Counters::Assassins, 3, 22500},
      {"slingards", 3, &Counters::Slingards, 3, 75000},
      {"food", 3, &Counters::Food, 5, 1},
      {"food", 10, &Counters::Food, 10, 2},
      {"kastle", 3, &Counters::Kastle, 3, 30},
  };
  for (const Case& c : cases) {
    const Counters before{.Gold = 100000};
    SetCounters(*Player, before);
    Player->LoadWagons(c.prop, c.count);
    Counters expected = before;
    expected.*c.field += c.delivered;
    expected.Gold -= c.paid;
    EXPECT_EQ(GetCounters(*Player), expected) << c.prop;
  }
  // Unknown goods change nothing and make no sound.
  SetCounters(*Player, {.Gold = 100});
  // Drains the wagon tunes left by the cases above, so the check below sees only this call's
  // output.
  fake.TakeOut();
  Player->LoadWagons("dragons", 5);
  EXPECT_EQ(GetCounters(*Player), (Counters{.Gold = 100}));
  EXPECT_EQ(fake.TakeOut(), "");
}

TEST_F(TradingTest, CountersAtTheirLimitsStayInRange) {
  // 100 gronels push INT32_MAX - 1 up to INT32_MAX, and their 10000 gold price takes INT32_MIN + 5
  // down to INT32_MIN but no further.
  SetCounters(*Player, {.Gronels = INT32_MAX - 1, .Gold = INT32_MIN + 5});
  Player->LoadWagons("gronels", 100);
  EXPECT_EQ(Player->Gronels, INT32_MAX);
  EXPECT_EQ(Player->Gold, INT32_MIN);

  // A treasury richer than any counter: the most food one purchase offers is
  // the most a counter holds.
  Music = false;  // 107,374 wagons: keep the output small
  // INT32_MAX gold would buy more sacks than a counter holds, so the offer is capped at INT32_MAX.
  // Paying for that many sacks at 5 per gold rounds up to 429496730 gold.
  SetCounters(*Player, {.Civilians = 1, .Gold = INT32_MAX, .Food = 0});
  fake.Keys("M\r");
  EXPECT_TRUE(Player->Purchase(kFood));
  EXPECT_NE(fake.TakeOut().find("can afford 2147483647 sacks of food."), std::string::npos);
  EXPECT_EQ(Player->Food, INT32_MAX);
  EXPECT_EQ(Player->Gold, INT32_MAX - 429496730);  // 2,147,483,650 sacks at 5 a piece
}

}  // namespace
