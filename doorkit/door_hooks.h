// The event hooks: what the application is told of the session (nullptr =
// skipped), and the screens they show unless it assigns its own: the
// hang-up, idle and time-up endings, the sysop's status line and the usage
// screen. The local login's hook is the start-up's (door.h).
#pragma once

#include <cstdint>
#include <string>

extern void (*DoorOnCLP)(char key, const std::string& value);
extern void (*DoorOnHangup)();
extern void (*DoorOnStatusBar)();
extern bool (*DoorOnSysOpKey)(char key);
extern void (*DoorOnTimeOut)();
extern void (*DoorOnTimeOutWarning)(uint8_t minutes);
extern void (*DoorOnTimeUp)();
extern void (*DoorOnTimeUpWarning)(uint8_t minutes);
extern void (*DoorOnUsage)();
// A failure for the sysop's log (what failed, the system's message); the
// application assigns its log. Skipped when unassigned.
extern void (*DoorOnLog)(const std::string& what, const std::string& systemMessage);
// Called once when a session that DoorStartup opened ends, whichever way:
// the application's own end, a hang-up, the idle limit, the end of the
// caller's time, the end of standard input. It runs among the exit
// procedures, so it must not wait for the caller.
extern void (*DoorOnSessionEnd)();

void DefaultOnHangup();
void DefaultOnStatusBar();
void DefaultOnTimeOut();
void DefaultOnTimeUp();
void DefaultOnUsage();

// The hooks above back to their defaults (DoorReset).
void DoorHooksReset();
