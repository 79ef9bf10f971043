#include "doorkit/door_end.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "doorkit/ansi.h"
#include "doorkit/door_send.h"
#include "doorkit/outbuf.h"
#include "doorkit/platform.h"

namespace {

const char* const kCrLf = "\r\n";

bool Ending = false;
TDateTime EndingDeadline = 0;

void ClearLocalConsole() { LocalConsoleWrite(AnsiTextAttr(7) + AnsiClrScr()); }

}  // namespace

bool DoorEnding() { return Ending; }

int DoorEndingMsLeft() {
  return static_cast<int>(
      std::clamp<double>(std::ceil((EndingDeadline - Now()) * 86400000.0), 0, INT_MAX));
}

void DoorEndReset() {
  Ending = false;
  EndingDeadline = 0;
}

[[noreturn]] void DoorEndSession(int waitMs) {
  // The message stays up for waitMs, whatever the connection does; a
  // caller who does not take it keeps the node no longer than that.
  const TDateTime start = Now();
  Ending = true;
  EndingDeadline = start + std::max(waitMs, 0) / 86400000.0;
  OutBufFlush();
  const int64_t flushed = static_cast<int64_t>(std::llround((Now() - start) * 86400000.0));
  Env().SleepMs(static_cast<int>(std::clamp<int64_t>(waitMs - flushed, 0, std::max(waitMs, 0))));
  Env().Exit(0);
  std::abort();  // not reached: Exit does not return
}

[[noreturn]] void DoorFatal(const std::vector<std::string>& lines) {
  ClearLocalConsole();
  std::string text = kCrLf;
  for (const std::string& line : lines) text += line + kCrLf;
  text += kCrLf;
  LocalConsoleWrite(text);
  DoorEndSession();
}
