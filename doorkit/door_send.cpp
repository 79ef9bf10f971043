#include "doorkit/door_send.h"

#include "doorkit/AnsiMusicMini.h"
#include "doorkit/ansi.h"
#include "doorkit/cp437.h"
#include "doorkit/crt2.h"
#include "doorkit/door_session.h"
#include "doorkit/outbuf.h"

namespace {

// Whether the caller's terminal was last told to blink. The colour
// sequences cannot carry the blink bit, and a bright foreground's "1;"
// leaves blinking on, so DoorTextAttr switches it on and off by itself.
bool BlinkSent = false;

const char* const kBlinkOn = "\x1b[5m";
const char* const kBlinkOff = "\x1b[25m";

}  // namespace

void DoorSendReset() { BlinkSent = false; }

void DoorSend(const std::string& bytes) {
  const std::string& out = DoorCharset == csUTF8 ? Cp437ToUtf8(StripAnsiMusic(bytes)) : bytes;
  if (out.empty()) return;
  // Held until the program next waits (doorkit/outbuf.h).
  if (Stdio) {
    OutBufStdout(out);
  } else {
    OutBufSocket(out);
  }
}

void LocalConsoleWrite(const std::string& bytes) { OutBufStdout(bytes); }

void DoorClrScr() { DoorSend(AnsiClrScr()); }
void DoorGotoX(uint8_t x) { DoorSend(AnsiGotoX(x)); }
void DoorGotoY(uint8_t y) { DoorSend(AnsiGotoY(y)); }
void DoorGotoXY(uint8_t x, uint8_t y) { DoorSend(AnsiGotoXY(x, y)); }
void DoorCursorUp(uint8_t n) { DoorSend(AnsiCursorUp(n)); }
void DoorCursorDown(uint8_t n) { DoorSend(AnsiCursorDown(n)); }
void DoorCursorLeft(uint8_t n) { DoorSend(AnsiCursorLeft(n)); }
void DoorCursorRight(uint8_t n) { DoorSend(AnsiCursorRight(n)); }
void DoorCursorSave() { DoorSend(AnsiCursorSave()); }
void DoorCursorRestore() { DoorSend(AnsiCursorRestore()); }

void DoorTextAttr(uint8_t a) {
  SetTextAttr(a);
  std::string sequence = AnsiTextAttr(a);
  const bool blink = (a & 0x80) != 0;
  if (blink) {
    sequence += kBlinkOn;
  } else if (BlinkSent) {
    sequence += kBlinkOff;
  }
  BlinkSent = blink;
  DoorSend(sequence);
}

void DoorTextColour(uint8_t c) {
  SetTextColour(c);
  DoorSend(AnsiTextColour(c));
}

void DoorTextBackground(uint8_t c) {
  SetTextBackground(c);
  DoorSend(AnsiTextBackground(c));
}

void DoorTextColourAndBlink(uint8_t c, bool blink) {
  SetTextColour(c);
  DoorSend(AnsiTextColour(c));
  DoorSend(AnsiBlink(blink));
  BlinkSent = blink;  // blink off is a full reset (ESC [0m)
}
