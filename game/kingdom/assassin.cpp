// Sending an assassin: it must get past every guard of the enemy ruler, one
// at a time, and is caught at each with chance 1 in 5. Getting past them
// all kills the ruler and wins the war outright.
#include <cstdint>
#include <string>

#include "doorkit/door.h"
#include "doorkit/platform.h"
#include "game/common/music.h"
#include "game/kingdom/player.h"
#include "game/common/prompts.h"
#include "game/common/textutil.h"
#include "game/kingdom/settle.h"
#include "game/kingdom/turnlog.h"

namespace {

// Score per guard got past; a killed guard counts as passed, so every guard of the victim's
// starting count is worth this much on success.
const int64_t kPointsPerGuard = 1000;

// The tale when a human player's assassin succeeds: fanfare first, then the poisoning in green.
void TellHumanAssassinsWork(const TPlayer& attacker, const TPlayer& victim) {
  PlayMusic(kFanfare);
  DoorTextAttr(10);
  DoorWriteLn();
  DoorWriteLn("Stealthily, quietly, " + attacker.GetPosessive() +
              " assassin creeps into the inner chambers of " + victim.Title);
  DoorWriteLn(victim.Name + " and pours a small vial of colorless fluid into a goblet which sits");
  DoorWriteLn("upon " + victim.GetReferPosessive() + " banquet table. During dinner, " +
              victim.GetSingular() + " suddenly clutch" + victim.GetConjugate2() + " " +
              victim.GetPosessive());
  DoorWriteLn("throat and tumble" + victim.GetConjugate() + " backward off of " +
              victim.GetPosessive() + " seat.");
}

// The tale when the computer's assassin succeeds over the human: text first, then the dirge.
void TellComputersAssassinsWork(const TPlayer& attacker, const TPlayer& victim) {
  DoorTextAttr(12);
  DoorWriteLn();
  DoorWriteLn(Proper(victim.GetSingular()) + " wake" + victim.GetConjugate() +
              " up, for a second, and see" + victim.GetConjugate() + " " +
              attacker.GetReferPosessive() + " assassin standing");
  DoorWriteLn("over " + victim.GetSingular() +
              " with a grim smile. His hand thrusts his knife into " + victim.GetReferPosessive() +
              " heart.");
  DoorWriteLn(Proper(victim.GetSingular()) + " sink" + victim.GetConjugate() +
              " into the long and everlasting sleep.");
  PlayMusic(kDirge);
}

}  // namespace

TPlayer* TPlayer::Assassinate(TPlayer* AOther) {
  // Taken in 64 bits and clamped, so a counter already at the int32 minimum stays there rather
  // than wrapping.
  Assassins = ClampInt32(int64_t{Assassins} - 1);  // spent whatever the outcome
  LogTurnAction("assassin", "");

  DoorWriteLn();
  DoorTextAttr(10);
  DoorWriteLn("Attempting infiltration!");
  LogText("Attempting infiltration!");
  PlayMusic(kInfiltrationTune);
  DoorWriteLn();
  DoorTextAttr(12);
  const std::string who = IsPlayer ? "He" : Proper(GetSingular());
  DoorWriteLn(who + " has to pass " + Num(AOther->Guards) + " guards.");
  LogText("GUARDS:" + Num(AOther->Guards));
  DoorWriteLn();

  int64_t passed = 0, killed = 0;
  // Counted before the loop because a kill lowers AOther->Guards; looping on the live count would
  // end early. With zero or fewer guards the loop never runs and the assassin succeeds at once.
  const int32_t initialGuards = AOther->Guards;
  while (passed < initialGuards) {
    // 0 is caught (1 in 5), 1 kills the guard and 2 to 4 slip by, so n guards are all passed with
    // chance (4/5)^n: 4 guards give about 0.41.
    switch (Random(5)) {
      case 0:
        DoorTextAttr(140);
        DoorWriteLn(GetReferPosessive() + " assassin was killed!");
        LogText("The assassin was blocked by guards!");
        // Settled with no winner, matching the nullptr returned.
        SettleMove(nullptr);
        PlayMusic(kNoDamageTune);
        DoorWriteLn();
        return nullptr;
      case 1:
        DoorTextAttr(140);
        ++killed;
        DoorWriteLn("KILLED " + Num(killed));
        LogText("ASSASSIN_KILL:" + Num(killed));
        ++passed;  // a killed guard counts as passed
        --AOther->Guards;
        for (int beat = 0; beat < 5; ++beat) PlayBeat(kBeat, 100);
        break;
      default:
        DoorTextAttr(4);
        ++passed;
        DoorWriteLn("Passed " + Num(passed) + "!");
        LogText("ASSASSIN_PASS:" + Num(passed));
        PlayBeat(kBeat, 50);
        break;
    }
  }

  // passed is int64, so the sum is taken in 64 bits: a score of 2,147,483,000 plus 3 guards (3000)
  // clamps to INT32_MAX.
  Score = ClampInt32(Score + passed * kPointsPerGuard);
  LogText("The assassin was successful! You have been eliminated!");
  SettleMove(this);  // before the tale's music and its pause
  if (IsPlayer) {
    TellHumanAssassinsWork(*this, *AOther);
  } else {
    TellComputersAssassinsWork(*this, *AOther);
  }

  DoorWriteLn();
  PressAnyKeyPause();
  DoorWriteLn();
  // The attacker as winner; a caught assassin gives nullptr instead.
  return this;
}
