// The start of the session with one caller: command line, drop file or
// local login, and the connection; and DoorReset over every unit.
#include "doorkit/door.h"

#include <cctype>

#include "doorkit/ansiwrite.h"
#include "doorkit/comm.h"
#include "doorkit/crt2.h"
#include "doorkit/door_dropfiles.h"
#include "doorkit/filesystem.h"
#include "doorkit/outbuf.h"
#include "doorkit/screencells.h"
#include "doorkit/stringutils.h"
#include "doorkit/targetplatform.h"

void (*DoorOnLocalLogin)() = DefaultOnLocalLogin;

namespace {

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

// Set while a send waits for the caller inside the session's checks.
bool InOutputWait = false;

// The transport's output wait (comm.h) in a socket session. A caller who
// does not read must not stop the session's checks: the wait lasts until
// room comes or the next check is due, the checks run between waits, and
// a limit that passes meanwhile ends the session as it always does. What a
// check itself would send then (its closing message) cannot go either and
// is dropped.
bool AwaitCallerReading() {
  const int fd = CommHandle();
  if (DoorEnding()) {
    const int left = DoorEndingMsLeft();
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
  if (DoorEnding() || SecondsBetween(Now(), since) >= kLockWaitSeconds) return false;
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

bool DoorOpenComm() {
  if (Stdio) return true;
  CommOpen(DoorDropInfo.ComNum);
  return CommCarrier();
}

void DoorClose(bool disconnect) {
  OutBufFlush();
  if (!Stdio) CommClose(disconnect);
}

void DoorReset() {
  DoorSessionStateReset();
  DoorEndReset();
  SetLockWait(nullptr);
  InOutputWait = false;
  DoorOnLocalLogin = DefaultOnLocalLogin;
  DoorHooksReset();
  DoorSendReset();
  DoorKeysReset();
  OutBufReset();
  CommReset();
  ConsoleReset();
  AnsiResetParser();
  Crt2Reset();
}

// ---- local login ------------------------------------------------------------

void DefaultOnLocalLogin() {
  // The login screen colours itself even when the application has switched
  // pipe codes off.
  auto write = [](const std::string& text) { DoorWrite(PipeToAnsi(text)); };
  DoorTextAttr(7);
  DoorClrScr();
  DoorWriteLn();
  DoorWriteLn();
  write("  |1F  LOCAL LOGIN - FOR NODE " + std::to_string(DoorDropInfo.Node) + "|07\r\n");
  DoorWriteLn();
  DoorWriteLn();
  write("  |09Run " + DoorProgramFileName + " /? for command-line usage help|07\r\n");
  DoorWriteLn();
  std::string name;
  do {
    write("  |0AName or handle |0F:|07 ");
    name = DoorInput("SYSOP", "qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM ", '\0', 40, 40,
                     31);
  } while (name.empty());
  DoorDropInfo.RealName = name;
  DoorDropInfo.Alias = name;
}

// ---- build ------------------------------------------------------------------

std::string BuildInfo() { return "Compiled for " + TargetOSName + " (" + TargetOSTag + ")"; }
bool IsWindows() { return Target == tpWin32 || Target == tpWin64; }
bool IsLinux() { return Target == tpLinux || Target == tpRPi; }
bool IsRaspberryPi() { return Target == tpRPi; }
bool IsMSDOS() { return Target == tpMSDOS; }
