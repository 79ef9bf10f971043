/*
 * Pins down, through input and output pairs, the duration formatting, tick-code stripping,
 * tokenising, number parsing and clamping, line splitting, control-byte filtering, Base64 decoding
 * and the framing of ANSI music sequences.
 */
#include <gtest/gtest.h>

#include "doorkit/AnsiMusicMini.h"
#include "doorkit/door.h"
#include "doorkit/stringutils.h"
#include "support/fake_platform.h"

namespace {

TEST(StringUtilsTest, Durations) {
  // 3725 = 3600 + 120 + 5, and 90061 = 86400 + 3600 + 60 + 1.
  EXPECT_EQ(SecToDHMS(3725), "0d 1h 2m 5s");
  EXPECT_EQ(SecToDHMS(90061), "1d 1h 1m 1s");
  EXPECT_EQ(SecToHM(3725), "01:02");
  EXPECT_EQ(SecToHMS(3725), "01:02:05");
  EXPECT_EQ(SecToHMS(59), "00:00:59");
  // Hours are not wrapped, so 100 hours show as three digits.
  EXPECT_EQ(SecToHMS(360000), "100:00:00");
  // With no hours field, the 62 minutes of 3725 s show in full.
  EXPECT_EQ(SecToMS(3725), "62:05");
  EXPECT_EQ(SecToMS(-5), "00:-5");
}

TEST(StringUtilsTest, TickStrip) {
  EXPECT_EQ(TickStrip("a`"), "a");
  EXPECT_EQ(TickStrip("`2Hi `r1there"), "Hi there");
  EXPECT_EQ(TickStrip("``x"), "x");
  EXPECT_EQ(TickStrip(""), "");
}

TEST(StringUtilsTest, Tokens) {
  // Token 0 is always an empty slot before the fields, so "a,,b" gives 4 tokens and "" gives 2.
  TTokens t = StrToTok("a,,b", ',');
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0], "");
  EXPECT_EQ(t[1], "a");
  EXPECT_EQ(t[2], "");
  EXPECT_EQ(t[3], "b");
  EXPECT_EQ(TokToStr(t, ','), "a,,b");
  // The third argument is the first index joined: from 2, "" and "b" give ";b"; from 4, past the
  // end, the result is "".
  EXPECT_EQ(TokToStr(t, ';', 2), ";b");
  EXPECT_EQ(TokToStr(t, ',', 4), "");
  EXPECT_EQ(StrToTok("", ',').size(), 2u);
}

TEST(StringUtilsTest, WholeNumbersTakeInt32OrTheFallback) {
  struct Case {
    const char* text;
    int32_t expected;  // -7 is the fallback
  } const cases[] = {
      {"42", 42},
      {"+42", 42},
      {"-2147483648", INT32_MIN},
      {"2147483647", INT32_MAX},
      {"2147483648", -7},
      {"-2147483649", -7},
      {"99999999999999999999", -7},
      {"", -7},
      {"-", -7},
      {" 5", -7},
      {"5 ", -7},
      {"0x10", -7},
  };
  // Only a whole string that is a decimal int32 parses. Signs are allowed, but spaces, hex and
  // overflow all give the fallback.
  for (const Case& c : cases)
    EXPECT_EQ(StrToIntDef(c.text, -7), c.expected) << '"' << c.text << '"';
  // ClampInt32 saturates at the int32 limits rather than wrapping.
  EXPECT_EQ(ClampInt32(int64_t{INT32_MAX} + 1), INT32_MAX);
  EXPECT_EQ(ClampInt32(int64_t{INT32_MIN} * 60), INT32_MIN);
  EXPECT_EQ(ClampInt32(-5), -5);
  // Only ASCII letters change; bytes above 127 pass through untouched.
  EXPECT_EQ(UpperCase("door32.sys \x82\xff"), "DOOR32.SYS \x82\xff");
}

TEST(StringUtilsTest, AnyLineEndEndsALineAndTheLastIsOptional) {
  using V = std::vector<std::string>;
  struct Case {
    std::string text;
    V lines;
  } const cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\n\n", {"a", ""}},
      {"\n", {""}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {" x y \n", {" x y "}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
    // Walked in place, the lines are the same, and nothing follows them.
    TextLines in(c.text);
    for (const std::string& line : c.lines) EXPECT_EQ(in.Next(), line) << c.text;
    EXPECT_TRUE(in.Eof()) << c.text;
    // After the end, Next keeps returning an empty string.
    EXPECT_EQ(in.Next(), "") << c.text;
  }
}

TEST(StringUtilsTest, PrintableTextDropsEveryControlByteAndKeepsTheRest) {
  const std::string all = [] {
    std::string bytes;
    for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
  }();
  const std::string shown = PrintableText(all);
  // 255 bytes in, minus the 31 bytes from 1 to 31 and byte 127, leaves 223.
  ASSERT_EQ(shown.size(), 255u - 32u);  // 1..31 and 127 go
  for (char c : shown) EXPECT_FALSE(IsControlByte(c)) << int(static_cast<unsigned char>(c));
  // Only the control bytes themselves go, so the ESC is dropped but "[2J" stays.
  EXPECT_EQ(PrintableText("Zo\x1b[2Je\r\n"), "Zo[2Je");
  EXPECT_EQ(PrintableText(std::string("a\0b", 3)), "ab");
}

TEST(StringUtilsTest, Base64) {
  EXPECT_EQ(Base64Decode("aGVsbG8gd29ybGQ="), "hello world");
  EXPECT_EQ(Base64Decode("YQ=="), "a");
  // The CR LF in the middle is skipped, so it does not break the decoding.
  EXPECT_EQ(Base64Decode("YWJj\r\nZGVm"), "abcdef");
}

TEST(MusicTest, Framing) {
  struct Case {
    std::string tune, body;
  };
  const Case cases[] = {
      {"MFT80O5L64FP64CFP64F", "MFT80O5L64FP64CFP64F"},
      {"MT120C", "MFT120C"},
      {"T120C", "MFT120C"},
      {"mbT1", "MbT1"},
      {"", "MF"},
      {"M", "MF"},
  };
  for (const Case& c : cases) {
    // A tune already starting with "MF" is kept as it is; a bare or missing "M" becomes "MF"; a
    // lower-case "m" is raised with the next letter kept.
    EXPECT_EQ(AnsiMusicSequence(c.tune), "\x1b[" + c.body + "\x0e") << c.tune;
  }
}

}  // namespace
