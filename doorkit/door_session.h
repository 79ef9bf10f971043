// The session with one caller as every unit of the door layer shares it:
// who the caller is, how they are connected, their clock, the program's
// name and the output character set. This unit owns all of it and sits
// below the others; door.h shows it to the game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "doorkit/platform.h"

enum TDoorEmulationType { etANSI = 0, etASCII = 1 };
enum TDoorLastKeyType { lkNone = 0, lkSysOp = 1, lkUser = 2 };

struct TDoorDropInfo {
  int32_t Access = 0;
  std::string Alias;
  std::string AliasOrRealName;
  int32_t Baud = 0;
  bool Clean = false;
  int32_t ComNum = 0;   // socket handle; -1 means standard I/O
  uint8_t ComType = 0;  // 0 local, 1 serial, 2 telnet, 3 WC5
  TDoorEmulationType Emulation = etANSI;
  bool Fairy = false;
  int32_t MaxSeconds = 3600;
  int32_t Node = 0;
  std::string RealName;
  std::string RealNameOrAlias;
  int32_t RecPos = 0;
};

struct TDoorSession {
  bool DoIdleCheck = true;
  bool Events = false;  // periodic checks active (socket sessions)
  TDateTime EventsTime = 0;
  int32_t MaxIdle = 300;
  bool PipeWrite = true;
  bool TickWrite = false;
  TDateTime TimeOn = 0;
};

struct TDoorLastKey {
  char Ch = '\0';
  bool Extended = false;
  TDoorLastKeyType Location = lkNone;
  TDateTime Time = 0;  // the idle clock
};

// Output character set. Callers' terminals speak code page 437; a local
// console in a UTF-8 locale, or a BBS started with -U, gets UTF-8 instead,
// and then no ANSI music (such terminals cannot play it).
enum TDoorCharset { csCP437 = 0, csUTF8 = 1 };

// Everything above for one session, in one place, so that one assignment
// puts it back to the start of a fresh process (DoorSessionStateReset).
struct TDoorSessionState {
  TDoorDropInfo DropInfo;
  TDoorSession Session;
  TDoorLastKey LastKey;
  bool Stdio = true;  // true in local and standard-I/O sessions
  std::string ProgramNameAndVersion = "Dorvex v13.09.02";
  // The program's file name without its path (for the login and usage
  // screens).
  std::string ProgramFileName = "qgs";
  int32_t LiteBarIndex = 0;
  std::vector<std::string> LiteBarOptions;
  bool DisplayingSixel = false;
  TDoorCharset Charset = csCP437;
};
extern TDoorSessionState DoorSessionState;
void DoorSessionStateReset();

// The members under the names the game and the door's units use.
inline TDoorDropInfo& DoorDropInfo = DoorSessionState.DropInfo;
inline TDoorSession& DoorSession = DoorSessionState.Session;
inline TDoorLastKey& DoorLastKey = DoorSessionState.LastKey;
inline bool& Stdio = DoorSessionState.Stdio;
inline std::string& DoorProgramNameAndVersion = DoorSessionState.ProgramNameAndVersion;
inline std::string& DoorProgramFileName = DoorSessionState.ProgramFileName;
inline int32_t& DoorLiteBarIndex = DoorSessionState.LiteBarIndex;
inline std::vector<std::string>& DoorLiteBarOptions = DoorSessionState.LiteBarOptions;
inline bool& DisplayingSixel = DoorSessionState.DisplayingSixel;
inline TDoorCharset& DoorCharset = DoorSessionState.Charset;

// The session's clock: seconds since the caller's last key, and seconds
// left of the caller's time.
int32_t DoorSecondsIdle();
int32_t DoorSecondsLeft();
bool DoorStdio();
