// The replay of the opponent's turn. Each log line is told by its kind
// (see turnlog.h); the first rule that fits a line decides what it shows.
#include "game/multiplayer/playback.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/door.h"
#include "doorkit/platform.h"
#include "game/common/music.h"
#include "game/common/textutil.h"
#include "game/common/thinking.h"
#include "game/kingdom/goods.h"
#include "game/multiplayer/gamestate.h"

namespace {

const int kBoomsPerLine = 7;

// Compares only the first prefix.size() characters, so a line shorter than the prefix never
// matches.
bool StartsWith(const std::string& s, std::string_view prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

bool Contains(const std::string& s, std::string_view what) {
  return s.find(what) != std::string::npos;
}

// The word after a fixed-length lead-in ("Killed 12 soldiers" from the 8th
// character): up to the next blank, or to the end.
std::string NumberWord(const std::string& text, size_t start) {
  // A start past the end gives "" rather than letting substr throw, so a bare "Killed" shows an
  // empty number.
  if (start >= text.size()) return {};
  const size_t blank = text.find(' ', start);
  return text.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
}

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2 (floor -3 is odd, so
// it steps up). Anything off the exact half rounds to the nearer whole.
double RoundHalfEven(double x) {
  const double below = std::floor(x);
  const double rest = x - below;
  if (rest < 0.5) return below;
  if (rest > 0.5) return below + 1;
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1;
}

// One instance serves one replay. The monthly flag and the two budgets carry from line to line, so
// the explosions and wagon sounds of a whole turn share one cap.
class TPlayback {
 public:
  // The order of the tests decides a line's kind. A line holding "Monthly Update" anywhere, even
  // inside a [TEXT:] entry, becomes the marker before its prefix is looked at. The numbers passed
  // to LogLineContent are the lengths of the prefixes, brackets and colon included.
  void Line(const std::string& line) {
    if (Contains(line, "Monthly Update")) {
      MonthlyMarker();
    } else if (StartsWith(line, "[MUSIC:")) {
      MusicLine(PrintableText(LogLineContent(line, 7)));
    } else if (StartsWith(line, "[ACTION:")) {
      Action(LogLineContent(line, 8));
    } else if (StartsWith(line, "[TEXT:")) {
      Text(PrintableText(LogLineContent(line, 6)));
    } else if (StartsWith(line, "[CLASH:")) {
      Clash(PrintableText(LogLineContent(line, 7)));
    } else if (!line.empty() && line[0] != '[') {
      DoorTextAttr(10);
      // Plain lines become bullets once the monthly marker has been seen.
      DoorWriteLn((inMonthlyUpdate_ ? "* " : "") + PrintableText(line));
    }
    // Empty lines, details, results and unknown kinds show nothing.
  }

 private:
  bool inMonthlyUpdate_ = false;
  // Remaining explosion words for the whole replay; each burst takes its count from here until
  // none are left.
  int32_t boomsLeft_ = PLAYBACK_MAX_BOOMS;
  int64_t wagonsLeft_ = PLAYBACK_MAX_WAGONS;

  // The production report follows; from here on texts are bullets.
  void MonthlyMarker() {
    inMonthlyUpdate_ = true;
    DoorTextAttr(15);
    DoorWriteLn();
    DoorWriteCentered("* Monthly Update *");
    DoorWriteLn();
    DoorTextAttr(11);
  }

  // A bare code draws a random count. A code with a colon takes the number after it: 13 and 15 are
  // the lengths of "GRONEL_BOOMS:" and "SLINGARD_BOOMS:". A number that does not parse falls back
  // to 5 or 7. Any other code is a tune.
  void MusicLine(const std::string& code) {
    int32_t count;
    if (code == "GRONEL_BOOMS") {
      count = 3 + static_cast<int32_t>(Random(5));
    } else if (StartsWith(code, "GRONEL_BOOMS:")) {
      count = StrToIntDef(code.substr(13), 5);
    } else if (code == "SLINGARD_BOOMS") {
      count = 5 + static_cast<int32_t>(Random(6));
    } else if (StartsWith(code, "SLINGARD_BOOMS:")) {
      count = StrToIntDef(code.substr(15), 7);
    } else {
      PlayMusic(code);
      return;
    }
    Explosions(count);
  }

  // The count is cut to what the budget has left. Ten booms break the line after the seventh and
  // again after the tenth (10 % 7 = 3), then leave a blank line. Fourteen break only after the
  // seventh and fourteenth. Zero gives just the blank line.
  void Explosions(int32_t count) {
    count = std::min(count, boomsLeft_);
    // The guard keeps a negative count from a damaged log from raising the budget; the loop then
    // runs no times.
    if (count > 0) boomsLeft_ -= count;
    for (int32_t j = 1; j <= count; ++j) {
      DoorWrite(Random(2) == 0 ? "**BANG!** " : "**BOOM!** ");
      PlayBeat(kBeat, 0);
      if (j % kBoomsPerLine == 0) DoorWriteLn();
    }
    if (count % kBoomsPerLine != 0) DoorWriteLn();
    DoorWriteLn();
  }

  // The volley tune plays after the text, whatever branch printed it. A name not listed still ends
  // with a blank line.
  void Action(const std::string& name) {
    const bool gronels = name == "gronel_attack_men" || name == "gronel_attack_kastle";
    const bool slingards = name == "slingard_attack_men" || name == "slingard_attack_kastle";
    DoorTextAttr(14);
    if (name == "soldier_attack") {
      DoorWriteLn("Attacking with soldiers!");
    } else if (name == "gronel_attack_men") {
      DoorWriteLn("Firing gronels at your men!");
    } else if (name == "gronel_attack_kastle") {
      DoorWriteLn("Firing gronels at your kastle!");
    } else if (name == "slingard_attack_men") {
      DoorWriteLn("Firing slingard at your men!");
    } else if (name == "slingard_attack_kastle") {
      DoorWriteLn("Firing slingard at your kastle!");
    } else if (name == "assassin") {
      DoorWriteLn();
      DoorTextAttr(10);
      DoorWriteLn("Attempting infiltration!");
      PlayMusic(kInfiltrationTune);
      DoorWriteLn();
    }
    if (gronels) PlayMusic(kGronelVolley);
    if (slingards) PlayMusic(kSlingardVolley);
    DoorWriteLn();
  }

  // Once the monthly marker is seen, every text is a bullet, so tagged texts such as "PURCHASE:"
  // are not parsed there. The substr offsets are the tag lengths, and 7 and 10 skip "Killed " and
  // "Destroyed ".
  void Text(const std::string& text) {
    if (inMonthlyUpdate_) {
      DoorTextAttr(10);
      DoorWriteLn("* " + text);
    } else if (StartsWith(text, "PURCHASE:")) {
      Purchase(text.substr(9));
    } else if (StartsWith(text, "GUARDS:")) {
      DoorTextAttr(12);
      DoorWriteLn("He has to pass " + text.substr(7) + " guards.");
      DoorWriteLn();
    } else if (StartsWith(text, "ASSASSIN_KILL:")) {
      DoorTextAttr(140);
      DoorWriteLn("KILLED " + text.substr(14));
      for (int beat = 0; beat < 5; ++beat) PlayBeat(kBeat, 100);
    } else if (StartsWith(text, "ASSASSIN_PASS:")) {
      DoorTextAttr(4);
      DoorWriteLn("Passed " + text.substr(14) + "!");
      PlayBeat(kBeat, 50);
    } else if (StartsWith(text, "Killed")) {
      Killed(text, NumberWord(text, 7));
    } else if (StartsWith(text, "Destroyed")) {
      Destroyed(text, NumberWord(text, 10));
    } else if (StartsWith(text, "No damage")) {
      DoorTextAttr(139);
      DoorWriteLn("No damage!");
      PlayMusic(kNoDamageTune);
    } else if (StartsWith(text, "The assassin was successful!")) {
      DoorTextAttr(12);
      DoorWriteLn();
      DoorWriteLn("You wake up, for a second, and see his assassin standing");
      DoorWriteLn("over you with a grim smile. His hand thrusts his knife into your heart.");
      DoorWriteLn("You sink into the long and everlasting sleep.");
      PlayMusic(kDirge);
      DoorWriteLn();
    } else if (StartsWith(text, "The assassin was blocked by guards!")) {
      DoorTextAttr(140);
      DoorWriteLn("His assassin was killed!");
      PlayMusic(kNoDamageTune);
      DoorWriteLn();
    } else if (Contains(text, "Attempting infiltration!")) {
      // The action line has shown it.
    } else {
      DoorTextAttr(10);
      DoorWriteLn(text);
    }
  }

  // "item:amount:gold"; without both colons the line shows nothing.
  void Purchase(const std::string& rest) {
    const size_t first = rest.find(':');
    if (first == std::string::npos) return;
    const size_t second = rest.find(':', first + 1);
    if (second == std::string::npos) return;
    const std::string item = rest.substr(0, first);
    const std::string amount = rest.substr(first + 1, second - first - 1);
    const std::string gold = rest.substr(second + 1);

    DoorTextAttr(14);
    if (const TGoods* goods = FindGoods(item)) DoorWriteLn(goods->SaleLine(amount, gold));
    DoorWriteLn();
    DoorTextAttr(10);
    DoorWriteLn("The draft animals strain to haul the heavy wagons to his kastle!");
    // An amount that does not parse counts as 1 wagon load. The sounds are capped by what the
    // wagon budget has left.
    const int64_t wagons = std::min(PurchaseWagons(item, StrToIntDef(amount, 1)), wagonsLeft_);
    wagonsLeft_ -= wagons;
    for (int64_t w = 0; w < wagons; ++w) PlayMusic(kWagonSound);
    DoorWriteLn();
  }

  // The kinds are tried in the order written; a text naming none of them shows nothing.
  void Killed(const std::string& text, const std::string& n) {
    if (Contains(text, "soldiers")) {
      DoorTextAttr(12);
      DoorWriteLn("He killed " + n + " men!");
    } else if (Contains(text, "guards")) {
      DoorTextAttr(14);
      DoorWriteLn("He killed " + n + " guards!");
    } else if (Contains(text, "assassins")) {
      DoorTextAttr(11);
      DoorWriteLn("He killed " + n + " assassins!");
    } else if (Contains(text, "civilians")) {
      DoorTextAttr(15);
      DoorWriteLn("He killed " + n + " civilians!");
    }
  }

  void Destroyed(const std::string& text, const std::string& n) {
    if (Contains(text, "kastle points")) {
      DoorTextAttr(10);
      DoorWriteLn("He destroyed " + n + " kastle points!");
    } else if (Contains(text, "gronels")) {
      DoorTextAttr(14);
      DoorWriteLn("He destroyed " + n + " gronels!");
    } else if (Contains(text, "slingards")) {
      DoorTextAttr(11);
      DoorWriteLn("He destroyed " + n + " slingards!");
    }
  }

  // A shout of the soldiers' battle, kept on the line with the next.
  void Clash(const std::string& shout) {
    DoorTextAttr(10);
    // No line end is written, so successive shouts line up on one line, paced by the delay.
    DoorWrite(" * " + shout + " * ");
    PlayBeat(kBeat, 0);
    Delay(100);
  }
};

}  // namespace

// The largest count whose total price stays within int32. A unit price of 1000 gives 2147483. A
// price below 1, which makes the quotient reach INT32_MAX, is held to INT32_MAX. An unknown item
// gives 0.
int32_t MaxPurchaseAmount(const std::string& AItem) {
  const TGoods* goods = FindGoods(AItem);
  if (!goods) return 0;
  const double units = std::floor(static_cast<double>(INT32_MAX) / goods->UnitPrice());
  return units >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(units);
}

int64_t PurchaseWagons(const std::string& AItem, int32_t AAmount) {
  const TGoods* goods = FindGoods(AItem);
  if (!goods) return 0;
  // Capping by the affordable maximum keeps the product within what the double and the int64 cast
  // can carry.
  const int32_t amount = std::min(AAmount, MaxPurchaseAmount(AItem));
  // With 0.5 wagons a unit, 5 units give 2.5, which rounds to 2. With 0.1 a unit, 3 units give
  // 0.3, which rounds to 0 and the next line raises to 1.
  auto wagons =
      static_cast<int64_t>(RoundHalfEven(static_cast<double>(amount) * goods->WagonsPerUnit));
  // A small load of goods that take less than a wagon a unit still makes one.
  if (goods->WagonsPerUnit < 1) wagons = std::max<int64_t>(wagons, 1);
  // A negative amount can yield a negative product, which ends as 0 wagons.
  return std::max<int64_t>(wagons, 0);
}

// The last character is taken as the closing bracket, and one more trailing ']' is dropped if
// present. "[TEXT:Hello]" with prefix 6 gives "Hello". A line no longer than its prefix gives "".
std::string LogLineContent(const std::string& ALine, size_t APrefixLength) {
  if (ALine.size() <= APrefixLength) return {};
  std::string content = ALine.substr(APrefixLength, ALine.size() - APrefixLength - 1);
  if (!content.empty() && content.back() == ']') content.pop_back();
  return content;
}

void PlaybackOpponentTurn(TPvPGameState& AGameState, const std::string& /*AOpponentAlias*/) {
  // With no logged actions nothing is shown and no key is awaited.
  if (AGameState.LastTurnActions.empty()) return;

  DoorClrScr();
  DoorWriteLn();
  ShowThinkingBanner();

  TPlayback playback;
  for (const std::string& line : AGameState.LastTurnActions) playback.Line(line);

  DoorWriteLn();
  DoorTextAttr(10);
  DoorWrite("*[ Press any Key ]*");
  DoorReadKey();
  DoorWriteLn();
  // The log is cleared once shown, so the same turn is not replayed again.
  AGameState.LastTurnActions.clear();
}
