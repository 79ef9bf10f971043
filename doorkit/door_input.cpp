// Keys from the caller as the screens take them: the line editor and the
// lightbar.
#include "doorkit/door_input.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "doorkit/crt2.h"
#include "doorkit/door_keys.h"
#include "doorkit/door_output.h"
#include "doorkit/door_send.h"
#include "doorkit/door_session.h"

namespace {

// Collects every character from from to to inclusive, except those listed in except; the int
// counter keeps the loop from wrapping when to is '~'. Example: Printable(' ', '~') gives the 95
// characters 32 through 126.
std::string Printable(char from, char to, const std::string& except = "") {
  std::string s;
  for (int c = from; c <= to; ++c) {
    if (except.find(static_cast<char>(c)) == std::string::npos) s += static_cast<char>(c);
  }
  return s;
}

}  // namespace

const std::string DOOR_INPUT_CHARS_ALL = Printable(' ', '~');
const std::string DOOR_INPUT_CHARS_ALPHA = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string DOOR_INPUT_CHARS_NUMERIC = "0123456789";
// The printable set less the eight characters in the except string.
const std::string DOOR_INPUT_CHARS_FILENAME = Printable(' ', '~', "`/*?<>|\"");

namespace {

// s is the text being edited, password the mask character ('\0' shows the text itself) and visible
// the field's width in cells. Every drawing step leaves the cursor x cells right of the field's
// left edge, which Redraw relies on to find that edge.
struct LineEditor {
  std::string s;
  int x = 0;  // characters drawn since the field's left edge
  char password;
  size_t visible;

  std::string Shown(const std::string& text) const {
    return password ? std::string(text.size(), password) : text;
  }

  // Goes back to the left edge and rewrites the field. Short text is padded with spaces to wipe
  // what was there, then the cursor steps back over the padding. Text wider than the field shows
  // only its tail: with visible 10 and 13 characters, characters 3 to 12 are drawn and x becomes
  // 10.
  void Redraw() {
    if (x > 0) DoorCursorLeft(static_cast<uint8_t>(x));
    if (s.size() < visible) {
      size_t pad = visible - s.size();
      DoorWrite(Shown(s) + std::string(pad, ' '));
      DoorCursorLeft(static_cast<uint8_t>(pad));
      x = static_cast<int>(s.size());
    } else {
      DoorWrite(Shown(s.substr(s.size() - visible)));
      x = static_cast<int>(visible);
    }
  }
};

}  // namespace

std::string DoorInput(const std::string& ADefaultText, const std::string& AAllowedCharacters,
                      char APasswordCharacter, uint8_t AVisibleLength, uint8_t AMaxLength,
                      uint8_t AAttr) {
  // Cut to the maximum so that the field never starts longer than allowed and Esc returns at most
  // AMaxLength characters.
  std::string defaultText = ADefaultText.substr(0, AMaxLength);
  LineEditor ed{defaultText, 0, APasswordCharacter, AVisibleLength};
  uint8_t savedAttr = GetTextAttr();
  DoorTextAttr(AAttr);
  ed.Redraw();
  char key;
  do {
    key = DoorReadKey();
    // An extended key is never text, nor an edit or an end of the field.
    if (DoorLastKey.Extended) key = '\0';
    // Many terminals and Telnet clients send DEL for the backspace key.
    if (key == 127) key = '\b';
    // While the text still fits, one cell is erased in place; while it is scrolled, a redraw
    // brings the hidden character back into view.
    if (key == '\b' && !ed.s.empty()) {
      ed.s.pop_back();
      if (ed.s.size() < ed.visible) {
        DoorWrite("\b \b");
        --ed.x;
      } else {
        ed.Redraw();
      }
    } else if (key == 25 && !ed.s.empty()) {
      ed.s.clear();
      ed.Redraw();
    } else if (key != '\0' && AAllowedCharacters.find(key) != std::string::npos &&
               ed.s.size() < AMaxLength) {
      ed.s += key;
      // Up to the field's width each character is echoed on its own; past it the view scrolls by
      // redrawing.
      if (ed.s.size() <= ed.visible) {
        DoorWrite(std::string(1, APasswordCharacter ? APasswordCharacter : key));
        ++ed.x;
      } else {
        ed.Redraw();
      }
    }
  } while (key != 27 && key != '\r');
  DoorTextAttr(savedAttr);
  DoorWriteLn();
  // Esc throws the edits away and returns the trimmed default; Enter returns the edited text.
  return key == 27 ? defaultText : ed.s;
}

namespace {

// Moves from the saved cursor (the menu's top-left) down i rows, so any item can be redrawn
// wherever the last write left the cursor. Attribute 15 afterwards clears the highlight's
// background.
void DrawLiteBarItem(int32_t i, bool highlighted) {
  DoorCursorRestore();
  if (i > 0) DoorCursorDown(static_cast<uint8_t>(i));
  if (highlighted) DoorTextBackground(1);
  DoorWrite(DoorLiteBarOptions[static_cast<size_t>(i)]);
  DoorTextAttr(15);
}

}  // namespace

bool DoorLiteBar(int32_t APageSize) {
  bool result = true;
  DoorTextAttr(15);
  DoorCursorSave();
  // Capped at INT32_MAX so the int32_t comparisons below cannot overflow.
  int32_t count = static_cast<int32_t>(
      std::min<size_t>(DoorLiteBarOptions.size(), static_cast<size_t>(INT32_MAX)));
  // An index left from an earlier menu is brought onto one of the items
  // shown now, so that it never points past the end of the options.
  const int32_t shown = std::min(count, APageSize);
  DoorLiteBarIndex = shown > 0 ? std::clamp(DoorLiteBarIndex, 0, shown - 1) : 0;
  // Only the first APageSize items are drawn; the bar never scrolls past them.
  for (int32_t i = 0; i < count && i < APageSize; ++i) DrawLiteBarItem(i, i == DoorLiteBarIndex);
  for (;;) {
    char key = static_cast<char>(std::toupper(static_cast<unsigned char>(DoorReadKey())));
    if (key == '\r') break;
    if (key == 'Q') {
      result = false;
      break;
    }
    int step = 0;
    // Down: keypad 2 and 6, or the extended keys P and M that the cursor sequences become. Up: 8
    // and 4, or H and K. Movement stops at either end and never wraps.
    if (std::string("26MP").find(key) != std::string::npos && DoorLiteBarIndex < APageSize - 1 &&
        DoorLiteBarIndex < count - 1) {
      step = 1;
    } else if (std::string("48HK").find(key) != std::string::npos && DoorLiteBarIndex >= 1) {
      step = -1;
    }
    if (step != 0) {
      DrawLiteBarItem(DoorLiteBarIndex, false);
      DoorLiteBarIndex += step;
      DrawLiteBarItem(DoorLiteBarIndex, true);
    }
  }
  DoorCursorRestore();
  return result;
}
