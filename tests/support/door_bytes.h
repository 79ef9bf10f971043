// The exact bytes the door layer sends, built the way a test expects them:
// colours, line ends and tunes.
#pragma once

#include <cstddef>
#include <string>

inline const std::string CRLF = "\r\n";

// What DoorTextAttr(a) sends: a dark foreground resets with "0;" and
// re-sends the background, a bright one sets bold; the blink bit turns
// blinking on after the colours, and the first attribute without it after
// a blinking one (afterBlink) turns blinking off.
inline std::string A(int a, bool afterBlink = false) {
  static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int fg = a & 15, bg = (a >> 4) & 7;
  const std::string back = "\x1b[4" + std::to_string(ansi[bg]) + "m";
  std::string sent = fg < 8 ? "\x1b[0;3" + std::to_string(ansi[fg]) + "m" + back + back
                            : "\x1b[1;3" + std::to_string(ansi[fg - 8]) + "m" + back;
  if (a & 0x80) {
    sent += "\x1b[5m";
  } else if (afterBlink) {
    sent += "\x1b[25m";
  }
  return sent;
}
inline constexpr bool kAfterBlink = true;

// A tune ("MF...") as the terminal receives it.
inline std::string Tune(const std::string& tune) { return "\x1b[M" + tune.substr(1) + "\x0e"; }

// Counts the non-overlapping occurrences of what in text.
inline size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
    ++n;
  return n;
}
