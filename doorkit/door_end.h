// How a session ends from inside the door layer: the closing pause, and
// the start-up failure that ends it before it began.
#pragma once

#include <string>
#include <vector>

// Every end of the session from inside the door layer goes through here:
// wait waitMs, then end the process with exit code 0 (the exit procedures
// run first). Tests observe it through the fake platform's Exit.
[[noreturn]] void DoorEndSession(int waitMs = 2500);
// A start-up failure: clears the local console, writes an empty line, the
// lines and an empty line to it (standard output, not DoorWrite), then ends.
[[noreturn]] void DoorFatal(const std::vector<std::string>& lines);

// True once DoorEndSession has begun. Output then waits for the caller only
// until the end of the closing pause; after that what he has not taken is
// dropped.
bool DoorEnding();
// Milliseconds left of the closing pause (0 once it is over).
int DoorEndingMsLeft();
// Back to a session that is not ending (DoorReset).
void DoorEndReset();
