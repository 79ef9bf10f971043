/*
 * Opens a caller's session: ShowIntro greets the caller by first name, shows the rules and, on
 * terminals that are not UTF-8, plays a test tune and asks whether to keep the sound effects.
 * SetupPlayerKingdom then asks for a ruler's title and name until the caller confirms them, and
 * only then builds the global Player from that pair.
 */
#include "game/shell/intro.h"

#include "doorkit/door.h"
#include "game/common/globals.h"
#include "game/common/music.h"
#include "game/kingdom/player.h"
#include "game/common/prompts.h"
#include "game/common/textutil.h"

namespace {

// The characters the name prompt accepts: lower and upper case letters and the blank.
const char* const kLetters = "qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM ";

void CentredLine(const std::string& text) {
  DoorWriteCentered(text);
  DoorWriteLn();
}

}  // namespace

void ShowIntro() {
  // The first word of the real name, or of the alias when the real name is blank; for example "Ann
  // Lee" gives "Ann".
  std::string firstName = DoorDropInfo.RealName;
  if (TrimBlanks(firstName).empty()) firstName = DoorDropInfo.Alias;
  size_t blank = firstName.find(' ');
  if (blank != std::string::npos) firstName.erase(blank);

  DoorClrScr();
  DoorTextAttr(3);
  DoorWriteLn();
  CentredLine("Welcome to Gronels and Slingards " + firstName + "!");
  CentredLine(std::string("Version ") + VERSION + " * QGS * Last Updated " + UPDATED);
  CentredLine(Format(" %s", BuildInfo().c_str()));

  DoorTextAttr(14);
  DoorWriteLn();
  DoorWriteLn("The object of Verevar & Uruzodedo is to defeat King Computer. There are 3");
  DoorWriteLn("ways to do this. You may destroy his kastle, defeat his army or have him");
  DoorWriteLn("assassinated. If this sounds easy to you " + firstName +
              ", you should be warned that");
  DoorWriteLn("King Computer is no push over!");
  DoorWriteLn();

  DoorTextAttr(15);
  DoorWriteLn("Although it may seem that the game is rigged, the odds are exactly even.");
  DoorWriteLn("A LOT of work and thousands of games have gone into making King Computer");
  DoorWriteLn("as smart as possible. It's you against him. Play carefully!!");
  DoorWriteLn();

  DoorTextAttr(10);
  DoorWriteLn("You each will recieve one point for every soldier killed, one point for every");
  DoorWriteLn("kastle point destroyed and 1,000 points for each guard passed by an assassin");
  DoorWriteLn("when successful. The loser loses their points. The scoreboard resets every");
  DoorWriteLn("month. Good Luck!");
  DoorWriteLn();

  DoorTextAttr(9);
  DoorWrite("Press [");
  DoorTextAttr(13);
  DoorWrite("ENTER");
  DoorTextAttr(9);
  DoorWrite("] to continue. -=> ");
  DoorTextAttr(13);
  // Any key continues, and the key itself is not used.
  DoorReadKey();

  DoorTextAttr(13);
  if (DoorCharset == csUTF8) {
    // UTF-8 output carries no music (the door layer strips it), so there is
    // no sound test to hear and nothing to ask: sound stays off.
    Music = false;
    DoorWriteLn();
    PlayMusic(kFanfare);
    return;
  }
  // This tune is the sound test that the next two lines describe.
  PlayMusic(kDraftTune);
  DoorWriteLn();

  DoorTextAttr(2);
  DoorWriteLn("If your terminal supports ANSI sound, you just heard some.");
  DoorWriteLn("If it doesnt, you just saw some weird characters.");
  DoorWriteLn();

  DoorTextAttr(10);
  DoorWrite("Do you want the ANSI sound effects? [Y/N] -=> ");
  DoorTextAttr(2);
  // Any answer but 'Y' turns sound off; 'Y' leaves Music as it was.
  if (ReadEchoedKey() != 'Y') Music = false;
  PlayMusic(kFanfare);
}

void SetupPlayerKingdom() {
  std::string title, name;
  // A refused pair starts over from the title question.
  for (;;) {
    DoorWriteLn();
    title = AskRulerTitle();

    // Without a name from the BBS there is no default: the question stays
    // until one is given, so that the records never name a blank kingdom.
    do {
      DoorTextAttr(10);
      DoorWrite("What name shall you be known by sire? -=> ");
      DoorTextAttr(2);
      std::string answer = DoorInput("", kLetters, '\0', 35, 35, 2);
      // A blank answer takes the BBS alias, and either one is passed through Proper.
      name = Proper(TrimBlanks(answer).empty() ? HoldAliasForWrite : answer);
    } while (TrimBlanks(name).empty());

    DoorWriteLn();
    DoorTextAttr(10);
    DoorWrite("\"" + title + " " + name + "\" Is this OK? [y/N] -=> ");
    DoorTextAttr(2);
    // Any key but 'Y' counts as no.
    if (ReadEchoedKey() == 'Y') break;
  }
  // Player is set only after the caller confirms the pair.
  Player = TPlayer::Create(title, name, true);
}
