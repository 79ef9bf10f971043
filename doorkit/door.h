// The door layer at a glance: the session with one caller (who they are,
// how they are connected, how long they may stay), everything sent to them
// and every key read from them.
//
//   DoorProgramNameAndVersion = "...";  DoorSession.PipeWrite = false;
//   DoorStartup();                       // command line, drop file, login
//   DoorWriteLn("Hello");  char k = DoorReadKey();
//   DoorShutdown();
//
// All access to the system goes through Env() (doorkit/platform.h). The
// layer's units, from the ground up: the session's state (door_session.h),
// bytes and ANSI operations to the caller (door_send.h), the session's end
// (door_end.h), the hooks (door_hooks.h), the periodic checks and the pause
// (door_events.h), single keys (door_keys.h), text with its codes
// (door_output.h), the line editor and lightbar (door_input.h), and here the
// start-up that ties them together. Each uses only those below it.
#pragma once

#include <string>

#include "doorkit/door_end.h"
#include "doorkit/door_events.h"
#include "doorkit/door_hooks.h"
#include "doorkit/door_input.h"
#include "doorkit/door_keys.h"
#include "doorkit/door_output.h"
#include "doorkit/door_send.h"
#include "doorkit/door_session.h"
#include "doorkit/platform.h"
// The string helpers (durations, colour codes, tokens, whole numbers, case)
// come with the door layer.
#include "doorkit/stringutils.h"

// ---- session lifecycle ---------------------------------------------------

// Parses the command line, chooses the mode, reads the drop file or runs the
// local login and opens the connection. Every failure ends the process.
void DoorStartup(int argc, char** argv);
void DoorShutdown();
bool DoorOpenComm();
void DoorClose(bool disconnect);
// Puts the whole door layer back to the start of a fresh process: the
// session records and the hooks, the output character set, the transport,
// the colour and the local console. For running many sessions in one
// process (the tests do).
void DoorReset();

// The local login, run by DoorStartup in a local session (nullptr =
// skipped); its default asks for the caller's name with the line editor.
extern void (*DoorOnLocalLogin)();
void DefaultOnLocalLogin();

std::string BuildInfo();
bool IsWindows();
bool IsLinux();
bool IsRaspberryPi();
bool IsMSDOS();
