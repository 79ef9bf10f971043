/*
 * Defines the trading post's six goods and the helpers that turn their fields into prices, menu
 * lines and sale lines. Each good ties a TPlayer counter to its lot price, wagon load and wording.
 * FindGoods maps a logged PropName back to its entry through kAllGoods.
 */
#include "game/kingdom/goods.h"

const TGoods kGronels{'B',       "gronels", "gronels", &TPlayer::Gronels, 100, 1, 0.01, "Buy",
                      "Gronels", "Each",    "Buying ", " gronels for "};
const TGoods kGuards{'G', "guards", "guards", &TPlayer::Guards, 1000,      1,
                     0.1, "Hire",   "Guards", "Each",           "Hiring ", " guards for "};
// "Assasins" as the menu has always read.
const TGoods kAssassins{'A',        "assassins", "assassins", &TPlayer::Assassins,
                        7500,       1,           1.0,         "Hire",
                        "Assasins", "Each",      "Hiring ",   " assassins for "};
const TGoods kSlingards{'K',         "slingards", "slingards", &TPlayer::Slingards,
                        25000,       1,           3.0,         "Buy",
                        "Slingards", "Each",      "Buying ",   " slingards for "};
// Food is the only good with more than one unit per lot: one gold buys five sacks, so GoldFor(12)
// charges 2 gold and WholeLots(12) gives 15.
const TGoods kFood{'F',
                   "food",
                   "sacks",
                   &TPlayer::Food,
                   1,
                   5,
                   0.00005,
                   "Buy",
                   "Sacks of Food",
                   "",
                   "Buying ",
                   " sacks of food for "};
const TGoods kKastle{'R',
                     "kastle",
                     "fortification points",
                     &TPlayer::Kastle,
                     10,
                     1,
                     0.001,
                     "Raise",
                     "Fortifications",
                     "per Point",
                     "Kastle reinforced by ",
                     " points for "};

int64_t TGoods::WholeLots(int64_t AUnits) const {
  // Rounds up: with five units per lot, 12 leaves a part-lot of 2 and becomes 12 + 5 - 2 = 15,
  // while 10 stays 10.
  const int64_t partLot = AUnits % UnitsPerLot;
  if (partLot > 0) return AUnits + UnitsPerLot - partLot;
  return AUnits - partLot;
}

std::string TGoods::MenuLine() const {
  // A good sold several units per lot shows units per gold instead of a price, so food reads "5
  // Per Each Gold" and the kastle "10 Gold per Point".
  const std::string price = UnitsPerLot > 1 ? std::to_string(UnitsPerLot) + " Per Each Gold"
                                            : std::to_string(GoldPerLot) + " Gold " + MenuPer;
  return std::string("[") + Key + "] - " + MenuVerb + " " + MenuTitle + " @ " + price;
}

std::string TGoods::SaleLine(const std::string& AAmount, const std::string& AGold) const {
  return SaleLead + AAmount + SaleMiddle + AGold + " gold!";
}

const TGoods* FindGoods(std::string_view APropName) {
  // Searches by exact PropName; a name that matches no entry yields nullptr.
  for (const TGoods* goods : kAllGoods) {
    if (APropName == goods->PropName) return goods;
  }
  return nullptr;
}
