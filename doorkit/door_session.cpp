/*
 * Holds the session's single shared state, resets it by one assignment, and derives the idle and
 * time-left clocks, clamped to 32 bits.
 */
#include "doorkit/door_session.h"

#include "doorkit/stringutils.h"

TDoorSessionState DoorSessionState;

void DoorSessionStateReset() { DoorSessionState = {}; }

int32_t DoorSecondsIdle() { return ClampInt32(SecondsBetween(Now(), DoorLastKey.Time)); }

int32_t DoorSecondsLeft() {
  return ClampInt32(static_cast<int64_t>(DoorDropInfo.MaxSeconds) -
                    SecondsBetween(Now(), DoorSession.TimeOn));
}

bool DoorStdio() { return Stdio; }
