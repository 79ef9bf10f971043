// The sysop's command line: long options for a sysop at a shell, beside the
// BBS's single-letter switches. Each command prints plain text (no screen,
// no colour codes, no login), never waits for a key, and works on the game
// folder through the same file layer as the game: the same locks, change
// record and sysop's log.
//
//   qgs --version            one line: name, version, date
//   qgs --help               the long options and the BBS switches
//   qgs --check              the game folder's health, one line per finding
//   qgs --games              the Multiplayer games, active then completed
//   qgs --remove-game N      removes game N, crediting nobody
//   qgs --maintenance        the expiry pass, then the tidy-up of leftovers
//
// Exit codes: 0 all is well, 1 a problem was found or the command could not
// be done, 2 a usage error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum TSysopExit { seOk = 0, seProblem = 1, seUsage = 2 };

// True when the command line is a sysop's command: its first argument
// starts with "--". The BBS's switches never do.
bool IsSysopCommand(int argc, char** argv);

// Runs the command named by args (the arguments after the program's name);
// its text is appended to out. Returns the exit code.
int RunSysopCommand(const std::vector<std::string>& args, std::string& out);

// RunSysopCommand on the process's command line, its text on standard
// output.
int SysopMain(int argc, char** argv);

// The commands themselves, for RunSysopCommand and the tests. Each appends
// its text to out and returns the exit code.
int SysopVersion(std::string& out);
int SysopHelp(std::string& out);
int SysopCheck(std::string& out);
int SysopGames(std::string& out);
int SysopRemoveGame(int32_t number, std::string& out);
int SysopMaintenance(std::string& out);
