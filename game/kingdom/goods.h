// What the trading post sells: each good's key at the post, its names, the
// counter it fills, its price and how many wagons a unit loads. The caller's
// purchase, King Computer's buying and the replay of a logged purchase all
// read this one table, so a price is written once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/kingdom/player.h"

struct TGoods {
  char Key;                   // at the trading post
  const char* PropName;       // in the turn log and for LoadWagons: "gronels"
  const char* Name;           // as the caller is told: "You can afford 3 sacks."
  int32_t TPlayer::*Counter;  // what a delivery fills
  int64_t GoldPerLot;         // a lot's price in gold
  int64_t UnitsPerLot;        // what a lot holds: food is sold by the five sacks
  double WagonsPerUnit;       // wagon sounds a unit loads
  const char* MenuVerb;       // the post's menu: "[B] - Buy Gronels @ 100 Gold Each"
  const char* MenuTitle;
  const char* MenuPer;   // after the price: "Each", "per Point"
  const char* SaleLead;  // the told sale: "Buying " N " gronels for " G " gold!"
  const char* SaleMiddle;

  // Gold per unit, as the caller's affordable amount is worked out.
  double UnitPrice() const {
    return static_cast<double>(GoldPerLot) / static_cast<double>(UnitsPerLot);
  }
  // The gold that AUnits whole units cost (a part-lot costs nothing here).
  int64_t GoldFor(int64_t AUnits) const { return AUnits / UnitsPerLot * GoldPerLot; }
  // AUnits rounded up to whole lots.
  int64_t WholeLots(int64_t AUnits) const;
  // "[B] - Buy Gronels @ 100 Gold Each"
  std::string MenuLine() const;
  // "Buying 12 gronels for 1200 gold!", "Kastle reinforced by 5 points for 50 gold!"
  std::string SaleLine(const std::string& AAmount, const std::string& AGold) const;
};

extern const TGoods kGronels, kGuards, kAssassins, kSlingards, kFood, kKastle;

// Every good, in the trading post's order.
inline const TGoods* const kAllGoods[] = {&kGronels,   &kGuards, &kAssassins,
                                          &kSlingards, &kFood,   &kKastle};

// The good logged under APropName, or nullptr.
const TGoods* FindGoods(std::string_view APropName);
