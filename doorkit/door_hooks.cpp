#include "doorkit/door_hooks.h"

#include <vector>

#include "doorkit/ansi.h"
#include "doorkit/door_end.h"
#include "doorkit/door_send.h"
#include "doorkit/door_session.h"
#include "doorkit/stringutils.h"
#include "doorkit/videoutils.h"

void (*DoorOnCLP)(char, const std::string&) = nullptr;
void (*DoorOnHangup)() = DefaultOnHangup;
void (*DoorOnStatusBar)() = DefaultOnStatusBar;
bool (*DoorOnSysOpKey)(char) = nullptr;
void (*DoorOnTimeOut)() = DefaultOnTimeOut;
void (*DoorOnTimeOutWarning)(uint8_t) = nullptr;
void (*DoorOnTimeUp)() = DefaultOnTimeUp;
void (*DoorOnTimeUpWarning)(uint8_t) = nullptr;
void (*DoorOnUsage)() = DefaultOnUsage;
void (*DoorOnLog)(const std::string&, const std::string&) = nullptr;
void (*DoorOnSessionEnd)() = nullptr;

void DoorHooksReset() {
  DoorOnCLP = nullptr;
  DoorOnHangup = DefaultOnHangup;
  DoorOnStatusBar = DefaultOnStatusBar;
  DoorOnSysOpKey = nullptr;
  DoorOnTimeOut = DefaultOnTimeOut;
  DoorOnTimeOutWarning = nullptr;
  DoorOnTimeUp = DefaultOnTimeUp;
  DoorOnTimeUpWarning = nullptr;
  DoorOnUsage = DefaultOnUsage;
  DoorOnLog = nullptr;
  DoorOnSessionEnd = nullptr;
}

namespace {

const char* const kCrLf = "\r\n";

// The message is plain text: sent as it is, it reads the same whether or
// not the application has pipe and backtick codes switched on.
[[noreturn]] void EndWithMessage(const std::string& message) {
  DoorTextAttr(15);
  DoorClrScr();
  DoorSend(kCrLf);
  DoorSend(message + kCrLf);
  DoorEndSession();
}

}  // namespace

void DefaultOnHangup() {
  // The caller is gone: only the local console hears about it.
  LocalConsoleWrite(AnsiTextAttr(15) + AnsiClrScr() + kCrLf +
                    "   Caller Dropped Carrier.  Returning To BBS..." + kCrLf);
  // Nobody is left to read a pause, and the BBS waits for this node: end
  // at once.
  DoorEndSession(0);
}

void DefaultOnTimeOut() { EndWithMessage("  Idle Time Limit Exceeded.  Returning To BBS..."); }
void DefaultOnTimeUp() { EndWithMessage("  Your Time Has Expired.  Returning To BBS..."); }

void DefaultOnStatusBar() {
  // The sysop's status line on the local console's last row. Nothing in the
  // door layer calls it; an application that wants one does.
  const int row = ScreenSizeY();
  std::string frame(80, ' ');
  for (int column : {1, 29, 49, 63, 80}) frame[static_cast<size_t>(column - 1)] = '\xFE';
  auto padded = [](std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
  };
  FastWrite(frame, 1, row, 0x1E);
  FastWrite(padded(DoorDropInfo.RealName, 22), 3, row, 0x1F);
  FastWrite(DoorProgramNameAndVersion, 31, row, 0x1F);
  FastWrite(padded("Idle: " + SecToMS(DoorSecondsIdle()), 11), 51, row, 0x1F);
  FastWrite("Left: " + SecToHMS(DoorSecondsLeft()), 65, row, 0x1F);
}

void DefaultOnUsage() {
  const std::string& p = DoorProgramFileName;
  const std::vector<std::string> lines = {
      "",
      " USAGE: " + p + " <PARAMETERS>",
      "",
      " Load settings from a dropfile (DOOR32.SYS, DOOR.SYS, DORINFO*.DEF or INFO.*)",
      "  -D         PATH\\FILENAME OF DROPFILE",
      " Example: " + p + " -DC:\\BBS\\NODE1\\DOOR32.SYS",
      "",
      " Pass settings on command-line",
      "  -N         NODE NUMBER",
      "  -S         SOCKET HANDLE",
      " Example: " + p + " -N1 -S1000",
      "",
      " Run in local mode",
      "  -L         LOCAL MODE",
      " Example: " + p + " -L",
      "",
      " Optional parameters",
      "  -X         DISABLE COMM ROUTINES (STDIO MODE)",
      "  -U         UTF-8 OUTPUT (NO ANSI MUSIC)",
      "",
  };
  std::string text = AnsiClrScr();
  for (const std::string& line : lines) text += line + kCrLf;
  LocalConsoleWrite(text);
}
