// The kingdom itself: starting forces, wording, power and supplies, and the
// small routines the battle code shares.
#include "game/kingdom/player.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "doorkit/platform.h"

// Constructing a kingdom draws its starting forces at once, so each construction takes nine draws
// from Random.
TPlayer::TPlayer(const std::string& ATitle, const std::string& AName, bool AIsPlayer)
    : IsPlayer(AIsPlayer), Title(ATitle), Name(AName) {
  DrawForces();
}

std::unique_ptr<TPlayer> TPlayer::Create(const std::string& ATitle, const std::string& AName,
                                         bool AIsPlayer) {
  return std::make_unique<TPlayer>(ATitle, AName, AIsPlayer);
}

void TPlayer::DrawForces() {
  // The order of the draws is part of the game: every later draw depends on it.
  Score = 0;
  // Each counter is a fixed base plus a draw bounded by its argument; Score is zeroed first and
  // takes no draw.
  Kastle = static_cast<int32_t>(Random(10000)) + 12500;
  Soldiers = static_cast<int32_t>(Random(3500)) + 1750;
  Civilians = static_cast<int32_t>(Random(5000)) + 12500;
  Gronels = static_cast<int32_t>(Random(100)) + 200;
  Slingards = static_cast<int32_t>(Random(2));
  Assassins = static_cast<int32_t>(Random(4)) + 1;
  Guards = static_cast<int32_t>(Random(15)) + 8;
  Gold = static_cast<int32_t>(Random(2500)) + 17500;
  Food = static_cast<int32_t>(Random(100000)) + 200000;
}

std::string TPlayer::GetFullName() const { return Title + " " + Name; }

std::string TPlayer::GetPosessive() const {
  if (IsPlayer) return "your";
  // Any title other than King is worded as her and she.
  return Title == "King" ? "his" : "her";
}

std::string TPlayer::GetSingular() const {
  if (IsPlayer) return "you";
  return Title == "King" ? "he" : "she";
}

// Verb endings are empty for the human side, so one text reads "you attack" or "he attacks".
std::string TPlayer::GetConjugate() const { return IsPlayer ? "" : "s"; }
std::string TPlayer::GetConjugate2() const { return IsPlayer ? "" : "es"; }

std::string TPlayer::GetReferPosessive() const {
  // A non-human side is named in full, through GetFullName.
  return IsPlayer ? GetPosessive() : GetFullName() + "'s";
}

std::string TPlayer::GetReferSingular() const { return IsPlayer ? GetSingular() : GetFullName(); }

// Integer divisions, then a cap. Kastle 20000 and Soldiers 3000 give 40 + 4 = 44, while Kastle
// 25000 alone gives 50, shown as 46.
int32_t TPlayer::GetPower() const { return Min(Kastle / 500 + Soldiers / 750, 46); }

double TPlayer::GetMFood() const {
  // Soldiers eat two sacks each, and the sum is taken in 64 bits so that large counters cannot
  // overflow.
  int64_t consumption = static_cast<int64_t>(Civilians) + 2 * static_cast<int64_t>(Soldiers);
  if (consumption == 0 || Food == 0) return 0.0;
  double months = static_cast<double>(Food) / static_cast<double>(consumption);
  // Less than a tenth of a month, and any negative result, reads as 0. For example, 200000 sacks
  // over 15000 civilians and 2500 soldiers is 200000 / 20000 = 10 months.
  return months < 0.1 ? 0.0 : months;
}

std::string TPlayer::GetMFoodStr() const {
  char buf[64];
  // The value is left-justified with three decimals, cut to six characters, and loses a trailing
  // point: 10 gives 10.000, 1234.5 gives 1234.5, and 12345.6 gives 12345.
  std::snprintf(buf, sizeof buf, "%-6.3f", GetMFood());
  std::string s = std::string(buf).substr(0, 6);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

TKingdomState KingdomState;

// Assigning a value-initialised state frees both kingdoms and zeroes the tally and the quit flag.
void KingdomStateReset() { KingdomState = {}; }
