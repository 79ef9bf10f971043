// The periodic checks of a session (carrier, idle limit, time left), how
// long a wait may sleep until the next check that can act, and the pause
// that watches the connection.
#pragma once

#include <cstdint>

// The periodic checks (carrier, idle, time left), at most once a second.
void DoorDoEvents();
// How long a wait for a key may sleep: the milliseconds until the next
// periodic check that can act (a warning, a time-out, the end of the
// allowance, a hang-up to report), at most a minute; -1 when no check runs
// at all (local and standard-I/O sessions).
int32_t DoorEventsWaitMs();
// After such a sleep: counts the checks that came due meanwhile as run, up
// to the one that can act, so that the checks stay on the same whole
// seconds as when each of them runs.
void DoorEventsCatchUp();
bool DoorCarrier();
// A pause of ms milliseconds: a plain sleep, but in a socket session it
// ends the session as soon as the caller hangs up.
void Delay(int ms);
