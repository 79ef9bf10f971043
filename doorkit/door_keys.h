// Keys from the caller, one at a time: the console's in a local session,
// the socket's otherwise, with the remote terminal's cursor-key sequences
// turned into PC extended keys. A wait for a key runs the session's
// periodic checks.
#pragma once

bool DoorKeyPressed();
char DoorReadKey();
// Forgets a half-read escape sequence (DoorReset).
void DoorKeysReset();
