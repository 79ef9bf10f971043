// The session with one caller: command line, drop file or local login, the
// connection and the ways a session ends. The periodic checks are in
// door_events.cpp, the hooks and their default screens in door_hooks.cpp.
#include "doorkit/door.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "doorkit/ansi.h"
#include "doorkit/ansiwrite.h"
#include "doorkit/comm.h"
#include "doorkit/crt2.h"
#include "doorkit/door_parts.h"
#include "doorkit/door_dropfiles.h"
#include "doorkit/filesystem.h"
#include "doorkit/outbuf.h"
#include "doorkit/screencells.h"
#include "doorkit/stringutils.h"
#include "doorkit/targetplatform.h"

namespace {
const char* const kStartProgramNameAndVersion = "Dorvex v13.09.02";
const char* const kStartProgramFileName = "qgs";
}  // namespace

TDoorDropInfo DoorDropInfo;
TDoorSession DoorSession;
TDoorLastKey DoorLastKey;
bool Stdio = true;
std::string DoorProgramNameAndVersion = kStartProgramNameAndVersion;
std::string DoorProgramFileName = kStartProgramFileName;
int32_t DoorLiteBarIndex = 0;
std::vector<std::string> DoorLiteBarOptions;

namespace {

const char* const kCrLf = "\r\n";

void Log(const std::string& what, const std::string& systemMessage) {
  if (DoorOnLog) DoorOnLog(what, systemMessage);
}

// Why nothing can be read under the drop file's path ("" when a file is
// there).
std::string WhyNoDropFile(const std::string& path) {
  FileInfo info;
  if (const int err = Files().Stat(path, info); err != 0) return FileErrorText(err);
  return info.Kind == FileKind::File ? "" : "not a file";
}

// Run once among the exit procedures of a session DoorStartup opened.
void EndSessionProc() {
  void (*hook)() = DoorOnSessionEnd;
  DoorOnSessionEnd = nullptr;  // once, however the process ends
  if (hook) hook();
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void ClearLocalConsole() { LocalConsoleWrite(AnsiTextAttr(7) + AnsiClrScr()); }

// Once the session is ending, output waits for the caller only until the
// end of the closing pause; after that what he has not taken is dropped.
bool Ending = false;
TDateTime EndingDeadline = 0;
// Set while a send waits for the caller inside the session's checks.
bool InOutputWait = false;

int MsUntil(TDateTime when) {
  return static_cast<int>(std::clamp<double>(std::ceil((when - Now()) * 86400000.0), 0, INT_MAX));
}

// The transport's output wait (comm.h) in a socket session. A caller who
// does not read must not stop the session's checks: the wait lasts until
// room comes or the next check is due, the checks run between waits, and
// a limit that passes meanwhile ends the session as it always does. What a
// check itself would send then (its closing message) cannot go either and
// is dropped.
bool AwaitCallerReading() {
  const int fd = CommHandle();
  if (Ending) {
    const int left = MsUntil(EndingDeadline);
    if (left <= 0) return false;
    Env().WaitForOutput(fd, left);
    return true;
  }
  if (InOutputWait) return false;
  struct Guard {
    Guard() { InOutputWait = true; }
    ~Guard() { InOutputWait = false; }
  } guard;
  DoorDoEvents();
  const int timeoutMs = DoorEventsWaitMs();
  Env().WaitForOutput(fd, timeoutMs < 0 ? 1000 : timeoutMs);
  DoorEventsCatchUp();
  return true;
}

// The longest a lock another node holds is waited for: a node stopped while
// holding one (a debugger, a stalled network share) must not keep this
// caller, whose change then fails as for a refused lock.
constexpr int kLockWaitSeconds = 30;
// How often a lock another node holds is tried again.
constexpr int kLockRetryMs = 200;

// The file layer's LockWait (filesystem.h) for the whole session: between
// attempts the caller's hang-up and time limit are noticed as in a key
// wait. Once the session is ending (its exit procedures may still change
// the online list), one attempt is all there is.
bool AwaitLockOfAnotherNode(const std::string&, TDateTime since) {
  if (Ending || SecondsBetween(Now(), since) >= kLockWaitSeconds) return false;
  Delay(kLockRetryMs);  // ends the session at once when the caller hangs up
  DoorDoEvents();
  return true;
}

// Run by the process's end in socket mode: the caller's cursor ends in the
// bottom-left corner in grey, and the handle is closed.
void NewExitProc() {
  DoorTextAttr(7);
  DoorCursorDown(255);
  DoorCursorLeft(255);
  if (!Stdio) DoorClose(false);
}

struct CommandLine {
  std::string dropFile;
  bool local = true;
  int32_t node = 0;
  int32_t socket = -99;
  bool forceStdio = false;
};

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine cl;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i] ? argv[i] : "";
    if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/')) continue;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(arg[1])));
    std::string value = arg.substr(2);
    switch (letter) {
      case '?': cl.local = false; break;
      case 'D':
        cl.local = false;
        // Some BBSes give the path as an argument of its own: "-D" "<path>".
        if (value.empty() && i + 1 < argc && argv[i + 1]) value = argv[++i];
        cl.dropFile = value;
        break;
      case 'N': cl.node = StrToIntDef(value, 0); break;
      case 'S':
        cl.local = false;
        cl.socket = StrToIntDef(value, -1);
        break;
      case 'X': cl.forceStdio = true; break;
      default:
        if (DoorOnCLP) DoorOnCLP(letter, value);
        break;
    }
  }
  return cl;
}

// Reads the drop file named on the command line and settles the mode.
void ReadDropFile(const CommandLine& cl) {
  struct Reader {
    const char* name;
    void (*read)(const std::string&);
  };
  static const Reader kReaders[] = {{"DOOR32.SYS", ReadDoor32},
                                    {"DOOR.SYS", ReadDoorSys},
                                    {"DORINFO", ReadDorInfo},
                                    {"INFO.", ReadLordInfo}};
  const Reader* chosen = nullptr;
  const std::string unusable = WhyNoDropFile(cl.dropFile);
  if (unusable.empty()) {
    std::string upper = UpperCase(cl.dropFile);
    for (const Reader& r : kReaders) {
      if (upper.find(r.name) != std::string::npos) {
        chosen = &r;
        break;
      }
    }
  }
  if (!chosen) {
    // The caller bounces back to the BBS: the sysop learns why.
    Log("Could not use the drop file " + cl.dropFile,
        unusable.empty() ? "not a DOOR32.SYS, DOOR.SYS, DORINFO*.DEF or INFO.* file" : unusable);
    DoorFatal({"  Drop File Does Not Exist Or Is Not Supported:", "  " + cl.dropFile});
  }
  std::string contents;
  if (const int err = Files().ReadFile(cl.dropFile, contents); err != 0) {
    // The session goes on as the drop file's defaults say, without a caller.
    Log("Could not read the drop file " + cl.dropFile, FileErrorText(err));
  }
  chosen->read(cl.dropFile);
  switch (DoorDropInfo.ComType) {
    case 0: Stdio = true; break;
    case 1:
    case 2:
      if (cl.forceStdio || DoorDropInfo.ComNum == -1) {
        Stdio = true;
      } else if (DoorDropInfo.ComNum >= 0) {
        Stdio = false;
      } else {
        DoorFatal({"  Invalid comm number: " + std::to_string(DoorDropInfo.ComNum)});
      }
      break;
    default: break;  // keeps the current mode
  }
}

}  // namespace

void LocalConsoleWrite(const std::string& bytes) { OutBufStdout(bytes); }

void Delay(int ms) {
  OutBufFlush();  // what comes before the pause is seen during it
  if (Stdio || !DoorSession.Events || ms <= 0 || !CommCarrier()) {
    Env().SleepMs(ms);
    return;
  }
  // A socket session: the pause watches the connection, so that a caller
  // who hangs up during it is let go at once, not only after the pause and
  // the next key wait (a playback or King Computer's thinking would keep
  // the node for seconds). Keys typed meanwhile stay buffered for later.
  int64_t left = ms;
  while (left > 0) {
    const TDateTime before = Now();
    Env().WaitForInput(CommHandle(), static_cast<int>(left));
    if (!CommReceive()) return;  // nothing came: the time is up
    const int64_t waited = static_cast<int64_t>(std::llround((Now() - before) * 86400000.0));
    left -= std::clamp<int64_t>(waited, 0, left);
    if (!CommCarrier()) {
      if (DoorOnHangup) DoorOnHangup();
      // A hook that lets the session go on keeps the rest of the pause.
      if (left > 0) Env().SleepMs(static_cast<int>(left));
      return;
    }
  }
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

void DoorStartup(int argc, char** argv) {
  if (argc > 0 && argv[0]) DoorProgramFileName = BaseName(argv[0]);
  CommandLine cl = ParseCommandLine(argc, argv);

  if (cl.local) {
    DoorDropInfo.Node = cl.node;
    Stdio = true;
    if (Env().StdoutIsUtf8Terminal()) DoorCharset = csUTF8;
    Env().ConsoleRawMode(true);
    if (DoorOnLocalLogin) {
      DoorOnLocalLogin();
      DoorClrScr();
    }
  } else if (cl.socket >= 0 && cl.node > 0) {
    DoorDropInfo.ComNum = cl.socket;
    DoorDropInfo.ComType = 2;
    DoorDropInfo.Node = cl.node;
    Stdio = false;
  } else if (cl.socket == -1 && cl.node > 0) {
    DoorDropInfo.ComNum = -1;
    DoorDropInfo.ComType = 2;
    DoorDropInfo.Node = cl.node;
    Stdio = true;
  } else if (!cl.dropFile.empty()) {
    ReadDropFile(cl);
  } else {
    if (DoorOnUsage) DoorOnUsage();
    DoorEndSession(0);
  }
  if (Stdio && !cl.local) Env().ConsoleRawMode(true);

  DoorLastKey.Time = Now();
  DoorSession.TimeOn = DoorLastKey.Time;
  DoorDropInfo.RealNameOrAlias =
      DoorDropInfo.RealName.empty() ? DoorDropInfo.Alias : DoorDropInfo.RealName;
  DoorDropInfo.AliasOrRealName =
      DoorDropInfo.Alias.empty() ? DoorDropInfo.RealName : DoorDropInfo.Alias;

  AddExitProc(EndSessionProc);
  SetLockWait(AwaitLockOfAnotherNode);
  if (Stdio && !cl.local && DoorDropInfo.ComType != 0) {
    // A caller wired to standard input and output: the BBS may miss his
    // hang-up, so the idle limit and his time are watched here too. The end
    // of input ends the session by itself; there is no carrier to check.
    DoorSession.Events = true;
    DoorSession.EventsTime = 0;
  }
  if (!Stdio) {
    if (!DoorOpenComm()) DoorFatal({"  No Carrier Detected"});
    AddExitProc(NewExitProc);
    CommSetOutputWait(AwaitCallerReading);
    DoorSession.Events = true;
    DoorSession.EventsTime = 0;
    DoorClrScr();
  }
}

void DoorShutdown() {
  DoorClose(false);
  DoorLiteBarOptions.clear();
}

bool DoorCarrier() {
  OutBufFlush();  // a send that fails is how a hang-up shows first
  return Stdio || CommCarrier();
}

bool DoorOpenComm() {
  if (Stdio) return true;
  CommOpen(DoorDropInfo.ComNum);
  return CommCarrier();
}

void DoorClose(bool disconnect) {
  OutBufFlush();
  if (!Stdio) CommClose(disconnect);
}

bool DoorStdio() { return Stdio; }

void DoorReset() {
  DoorDropInfo = TDoorDropInfo{};
  DoorSession = TDoorSession{};
  DoorLastKey = TDoorLastKey{};
  Stdio = true;
  DoorProgramNameAndVersion = kStartProgramNameAndVersion;
  DoorProgramFileName = kStartProgramFileName;
  DoorLiteBarIndex = 0;
  DoorLiteBarOptions.clear();
  Ending = false;
  EndingDeadline = 0;
  SetLockWait(nullptr);
  InOutputWait = false;
  DoorHooksReset();
  DoorOutputReset();
  DoorInputReset();
  OutBufReset();
  CommReset();
  ConsoleReset();
  AnsiResetParser();
  Crt2Reset();
}

// ---- build ------------------------------------------------------------------

std::string BuildInfo() { return "Compiled for " + TargetOSName + " (" + TargetOSTag + ")"; }
bool IsWindows() { return Target == tpWin32 || Target == tpWin64; }
bool IsLinux() { return Target == tpLinux || Target == tpRPi; }
bool IsRaspberryPi() { return Target == tpRPi; }
bool IsMSDOS() { return Target == tpMSDOS; }
