// Small string helpers of the door layer: durations, colour-code handling,
// delimited tokens, whole numbers, case, the lines of a text file and the
// control characters a text taken from outside must not carry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Index 0 is present and empty; the tokens are at 1..N.
using TTokens = std::vector<std::string>;

std::string SecToDHMS(int32_t s);  // "0d 1h 2m 5s"
std::string SecToHM(int32_t s);    // "01:02"
std::string SecToHMS(int32_t s);   // "01:02:05"
std::string SecToMS(int32_t s);    // "62:05"

// "|" + two hex digits (a whole attribute byte) becomes an ANSI sequence.
std::string PipeToAnsi(const std::string& text);
// Removes backtick colour codes (grave accent + one character, + two for "r").
std::string TickStrip(const std::string& text);

TTokens StrToTok(const std::string& text, char delimiter);
std::string TokToStr(const TTokens& tokens, char delimiter, int start = 1);

std::string Base64Decode(const std::string& text);

// The whole text as a decimal int32: an optional sign, then digits only.
// False (value untouched) for anything else, including out-of-range numbers.
bool TryStrToInt32(const std::string& text, int32_t& value);
// The same, or fallback.
int32_t StrToIntDef(const std::string& text, int32_t fallback);
// A 64-bit result held to int32's range.
int32_t ClampInt32(int64_t v);
// A whole number in decimal: "-12".
std::string Num(int64_t n);
// Letters a to z upper-cased; every other byte kept.
std::string UpperCase(std::string s);

// Walks the lines of a text in place: LF, CR LF and CR each end a line, and
// the last line needs none. Every text file the door and the game read (drop
// files, the configuration, the data files, the game files) is split here,
// so a file saved by any editor on any system reads the same.
class TextLines {
 public:
  explicit TextLines(std::string_view text) : text_(text) {}
  bool Eof() const { return pos_ >= text_.size(); }
  // The next line without its end, or "" past the end; it points into the
  // text, so it is valid while the text lives.
  std::string_view Next() {
    if (Eof()) return {};
    // A plain scan: a listing runs this over every line of every game file,
    // and find_first_of tests each byte against the set through a call.
    size_t end = pos_;
    while (end < text_.size() && text_[end] != '\r' && text_[end] != '\n') ++end;
    const std::string_view line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    if (end < text_.size() && text_[end] == '\r' && pos_ < text_.size() && text_[pos_] == '\n') {
      ++pos_;
    }
    return line;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};
// The lines of a text, copied, as TextLines walks them.
std::vector<std::string> SplitLines(std::string_view text);

// A byte that drives a terminal rather than showing a glyph: below 32, and 127.
bool IsControlByte(char c);
// A text from outside (a drop file, a data file, a game file) without its
// control characters: the game writes none, and a damaged or hand-made file
// must not drive the caller's terminal through a name or a logged line.
std::string PrintableText(std::string_view text);
// The same, in place.
void KeepPrintable(std::string& text);
