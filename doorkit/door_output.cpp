// Everything sent to the caller as text: DoorWrite with its colour codes,
// and the lines, files and tunes built on it.
#include "doorkit/door_output.h"

#include "doorkit/AnsiMusicMini.h"
#include "doorkit/ansi.h"
#include "doorkit/door_events.h"
#include "doorkit/door_keys.h"
#include "doorkit/door_send.h"
#include "doorkit/door_session.h"
#include "doorkit/filesystem.h"
#include "doorkit/stringutils.h"

namespace {

// One backtick code (grave accent + c) acted on; see WriteTicks.
void DoTickCode(char c) {
  // Each code's position in kColours picks the colour at that position in kColourOf: '1' to '9'
  // give 1 to 9, '0' gives 10, '!' through '%' give 11 to 15, and '*' gives 0.
  static const std::string kColours = "1234567890!@#$%*";
  static const uint8_t kColourOf[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};
  size_t at = kColours.find(c);
  if (at != std::string::npos) {
    DoorTextColourAndBlink(kColourOf[at], false);
    return;
  }
  switch (c) {
    // 'b' and 'y' are the two blinking colours, 4 and 14.
    case 'b': DoorTextColourAndBlink(4, true); break;
    case 'y': DoorTextColourAndBlink(14, true); break;
    case 'c':
      DoorTextAttr(7);
      DoorClrScr();
      DoorWrite("\r\n\r\n");
      break;
    case 'd': DoorWrite("\b"); break;
    case 'x': DoorWrite(" "); break;
    case '\\': DoorWrite("\r\n"); break;
    case 'l': Delay(500); break;
    case 'w': Delay(100); break;
    // The prompt's own backtick codes are acted on by DoorWrite. "  <MORE>" takes 8 cells, so 8
    // backspaces, 8 spaces and 8 more backspaces erase it after the key.
    case 'k':
      DoorWrite("`r0  `2<`0MORE`2>");
      DoorReadKey();
      DoorWrite(std::string(8, '\b') + std::string(8, ' ') + std::string(8, '\b'));
      break;
    case '|':
      // Each frame is drawn, paused 100 ms by `w, then backed over by `d: nine frames take about
      // 0.9 s, and the final space wipes the last one.
      for (char spin : std::string("|\\-/|\\-/|")) DoorWrite(std::string(1, spin) + "`w`d");
      DoorWrite(" `d");
      break;
    default: break;  // unknown codes vanish
  }
}

// Writes text piecewise, acting on the backtick codes between the pieces.
void WriteTicks(std::string text) {
  while (!text.empty()) {
    if (text[0] != '`') {
      size_t tick = text.find('`');
      if (tick == std::string::npos) {
        DoorWrite(text);
        return;
      }
      DoorWrite(text.substr(0, tick));
      text.erase(0, tick);
    }
    while (!text.empty() && text[0] == '`') {
      // A backtick at the very end of the text is dropped.
      if (text.size() == 1) {
        text.clear();
        break;
      }
      char code = text[1];
      // `r takes one more character as a background colour; a character outside 0 to 7 is still
      // consumed, silently. A `r with nothing after it falls through to DoTickCode, which ignores
      // it.
      if (code == 'r' && text.size() >= 3) {
        char bg = text[2];
        if (bg >= '0' && bg <= '7') DoorTextBackground(static_cast<uint8_t>(bg - '0'));
        text.erase(0, 3);
      } else {
        text.erase(0, 2);
        DoTickCode(code);
      }
    }
  }
}

}  // namespace

// Pipe codes are turned into ANSI first and backtick codes acted on second. While a sixel is
// shown, both are skipped so its data reaches the caller unchanged.
void DoorWrite(const std::string& text) {
  std::string out = text;
  if (DoorSession.PipeWrite && !DisplayingSixel && out.size() >= 3 &&
      out.find('|') != std::string::npos) {
    out = PipeToAnsi(out);
  }
  if (DoorSession.TickWrite && !DisplayingSixel && out.size() >= 2 &&
      out.find('`') != std::string::npos) {
    WriteTicks(out);
    return;
  }
  DoorSend(out);
}

void DoorWriteLn() { DoorWrite("\r\n"); }
void DoorWriteLn(const std::string& text) { DoorWrite(text + "\r\n"); }

void DoorWriteCentered(const std::string& text) {
  // Backtick codes are left out of the width when they are active; pipe codes are counted.
  // Example: 20 visible characters start at column 30.
  int len = static_cast<int>(DoorSession.TickWrite ? TickStrip(text).size() : text.size());
  int column = (80 - len) / 2;
  DoorGotoX(static_cast<uint8_t>(column & 0xFF));
  DoorWrite(text);
}

// A file that cannot be read shows the error and waits for a key instead of any of its text.
void DoorDisplayFile(const std::string& name) {
  std::string text;
  int err = Files().ReadFile(name, text);
  if (err != 0) {
    DoorWriteLn("Error reading \"" + name + "\": " + FileErrorText(err));
    DoorWriteLn("Hit a key to continue");
    DoorReadKey();
    return;
  }
  // One line per LF (a CR before it belongs to the line end); a last line
  // ends the output without a line end.
  size_t at = 0;
  bool first = true;
  // Example: "a\r\nb\n" sends "a", a line end, then "b"; the final LF adds no line end.
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!first) DoorWriteLn();
    DoorWrite(line);
    first = false;
  }
}

// The flag stays set for the whole file so that DoorWrite passes every line through untouched.
void DoorDisplaySixel(const std::string& name) {
  DisplayingSixel = true;
  DoorDisplayFile(name);
  DisplayingSixel = false;
}

void EmitAnsiMusicSequence(const std::string& seq) { DoorWrite(AnsiMusicSequence(seq)); }
