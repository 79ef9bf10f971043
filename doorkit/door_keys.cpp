#include "doorkit/door_keys.h"

#include <algorithm>
#include <cmath>

#include "doorkit/comm.h"
#include "doorkit/door_events.h"
#include "doorkit/door_session.h"
#include "doorkit/outbuf.h"
#include "doorkit/platform.h"

namespace {

// An escape sequence from the socket is complete within this time of its
// ESC, or it ends there: a lone ESC is the ESC key, anything longer is an
// unknown extended key and ignored. A fixed bound, so that a caller
// sending a sequence a byte at a time cannot hold the key wait.
constexpr int kSequenceMs = 500;

// Where the socket's key decoder stands: between keys, or in a sequence.
enum class SeqStage {
  None,    // between keys
  Esc,     // after ESC
  Intro,   // after ESC [ or ESC O
  Params,  // among the parameter and intermediate bytes
};
SeqStage Stage = SeqStage::None;
TDateTime SeqStart = 0;

int MsLeftOfSequence() {
  const double ms = kSequenceMs - (Now() - SeqStart) * 86400000.0;
  return static_cast<int>(std::clamp(std::ceil(ms), 0.0, static_cast<double>(kSequenceMs)));
}

// Blocks until input may be waiting, until the next periodic check that
// can act, or until an unfinished escape sequence runs out, whichever
// comes first. An idle caller thus costs a wake-up at each warning and at
// the end, not one a second; a local session, which has no checks, sleeps
// until a key comes.
void WaitForInput() {
  int timeoutMs = DoorEventsWaitMs();
  if (!Stdio && Stage != SeqStage::None) {
    const int left = MsLeftOfSequence();
    timeoutMs = timeoutMs < 0 ? left : std::min(timeoutMs, left);
  }
  if (!Stdio && !CommCarrier()) {
    // The caller is gone and a dead socket polls readable at once: sleep
    // until the check that ends the session instead of spinning.
    Delay(timeoutMs < 0 ? 60000 : timeoutMs);
  } else {
    Env().WaitForInput(Stdio ? -1 : CommHandle(), timeoutMs);
  }
  DoorEventsCatchUp();
}

// An unfinished sequence whose time is up: true with ch the ESC key when
// it was a lone ESC; otherwise it is dropped.
bool EndOverdueSequence(char& ch) {
  if (Stage == SeqStage::None || MsLeftOfSequence() > 0) return false;
  const bool lone = Stage == SeqStage::Esc;
  Stage = SeqStage::None;
  if (!lone) return false;
  ch = 27;
  DoorLastKey.Extended = false;
  return true;
}

// Takes one byte from the socket into the key decoder; true when it
// completes a key. The four cursor keys (ESC [ A..D, or ESC O A..D from a
// terminal in application mode) become extended keys; every other
// sequence (Home, End, the page keys, function keys, keys with modifiers)
// is dropped whole with the byte that ends it, so none of its bytes can
// reach a menu as a typed letter, digit or ENTER. Only an ESC ends a
// sequence and stays: it starts the next one.
bool TakeSocketByte(char& ch) {
  const unsigned char b = static_cast<unsigned char>(CommPeekChar());
  DoorLastKey.Extended = false;
  switch (Stage) {
    case SeqStage::None:
      CommReadChar();
      if (b != 27) {
        ch = static_cast<char>(b);
        return true;
      }
      Stage = SeqStage::Esc;
      SeqStart = Now();
      return false;
    case SeqStage::Esc:
      if (b == '[' || b == 'O') {
        CommReadChar();
        Stage = SeqStage::Intro;
        return false;
      }
      Stage = SeqStage::None;  // the byte starts the next key
      ch = 27;
      return true;
    case SeqStage::Intro: {
      static const std::string kFinal = "ABCD", kScan = "HPMK";
      const size_t at = kFinal.find(static_cast<char>(b));
      if (at != std::string::npos) {
        CommReadChar();
        Stage = SeqStage::None;
        ch = kScan[at];
        DoorLastKey.Extended = true;
        return true;
      }
      Stage = SeqStage::Params;
      [[fallthrough]];
    }
    case SeqStage::Params:
      if (b == 27) {
        Stage = SeqStage::None;
        return false;
      }
      CommReadChar();
      if (b < 0x20 || b > 0x3F) Stage = SeqStage::None;  // the final byte
      return false;
  }
  return false;
}

}  // namespace

void DoorKeysReset() {
  Stage = SeqStage::None;
  SeqStart = 0;
}

bool DoorKeyPressed() {
  OutBufFlush();  // the screen is complete once the program asks for a key
  DoorDoEvents();
  return Stdio ? Env().ConsoleKeyPressed() : CommCharAvail();
}

char DoorReadKey() {
  char ch = '\0';
  DoorLastKey.Location = lkNone;
  while (DoorLastKey.Location == lkNone) {
    // Waiting for the rest of an escape sequence is waiting for a key: the
    // session's checks go on meanwhile.
    bool overdue = false;
    while (!(overdue = !Stdio && EndOverdueSequence(ch)) && !DoorKeyPressed()) WaitForInput();
    if (overdue) {
      DoorLastKey.Location = lkUser;
    } else if (Stdio) {
      ch = Env().ConsoleReadKey();
      DoorLastKey.Extended = (ch == '\0');
      if (DoorLastKey.Extended) ch = Env().ConsoleReadKey();
      DoorLastKey.Location = lkUser;
    } else if (TakeSocketByte(ch)) {
      DoorLastKey.Location = lkUser;
    }
  }
  DoorLastKey.Ch = ch;
  DoorLastKey.Time = Now();
  return ch;
}
