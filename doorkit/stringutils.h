// Small string helpers of the door layer: durations, colour-code handling,
// delimited tokens, whole numbers, case, the lines of a text file and the
// control characters a text taken from outside must not carry.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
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
  explicit TextLines(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}
  bool Eof() const { return at_ >= end_; }
  // The next line without its end, or "" past the end; it points into the
  // text, so it is valid while the text lives.
  std::string_view Next() {
    if (Eof()) return {};
    const char* const start = at_;
    const char* const lineEnd = LineEnd(at_);
    at_ = lineEnd + 1;
    if (lineEnd < end_ && *lineEnd == '\r' && at_ < end_ && *at_ == '\n') ++at_;
    return std::string_view(start, static_cast<size_t>(lineEnd - start));
  }

 private:
  static constexpr uint64_t kOnes = 0x0101010101010101u;
  static constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fu;
  // 0x80 in each byte of word that is zero, and nowhere else.
  static uint64_t ZeroBytes(uint64_t word) { return ~(((word & kLow7) + kLow7) | word | kLow7); }
  // The first CR or LF from p on, or end_. A listing runs this over every
  // line of every game file, so the end is looked for eight bytes at a time.
  const char* LineEnd(const char* p) const {
    if constexpr (std::endian::native == std::endian::little) {
      for (; end_ - p >= 8; p += 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        const uint64_t ends = ZeroBytes(word ^ (kOnes * '\n')) | ZeroBytes(word ^ (kOnes * '\r'));
        if (ends != 0) return p + std::countr_zero(ends) / 8;
      }
    }
    while (p < end_ && *p != '\r' && *p != '\n') ++p;
    return p;
  }

  const char* at_;
  const char* end_;
};
// The lines of a text, copied, as TextLines walks them.
std::vector<std::string> SplitLines(std::string_view text);

// A byte that drives a terminal rather than showing a glyph: below 32, and 127.
inline bool IsControlByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 32 || b == 127;
}
// A text from outside (a drop file, a data file, a game file) without its
// control characters: the game writes none, and a damaged or hand-made file
// must not drive the caller's terminal through a name or a logged line.
std::string PrintableText(std::string_view text);
// The same, in place.
void KeepPrintable(std::string& text);
