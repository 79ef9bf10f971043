// The shell's program-wide variables: the menu's state.
#pragma once

struct TShellState {
  char MenuChoice = '\0';
  bool Done = false;
};
extern TShellState ShellState;
// The members under their own names, so that callers read them as before.
inline char& MenuChoice = ShellState.MenuChoice;
inline bool& Done = ShellState.Done;
void ShellStateReset();

// Every floor's program-wide variables back to their start: the common
// state, the kingdoms' and the shell's (the rooms' own resets aside).
void GlobalsReset();
