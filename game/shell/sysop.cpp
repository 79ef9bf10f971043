/*
 * Runs the sysop's long-option commands at a shell. SysopMain copies the arguments into strings,
 * and RunSysopCommand picks a handler by the first one and checks how many operands follow. Every
 * handler appends plain text to one shared string, which SysopMain writes to standard output once
 * the command returns, and the handler's exit code becomes the process's. Commands that touch the
 * game data first call ActAsSysop, so the sysop's log names the sysop and Config is loaded.
 * --maintenance reads the games, temporary files and change record before and after the expiry
 * pass and tidy-up, and reports only the differences.
 */
#include "game/shell/sysop.h"

#include <map>
#include <memory>
#include <set>

#include "doorkit/filesystem.h"
#include "doorkit/platform.h"
#include "game/common/commit.h"
#include "game/common/datafile.h"
#include "game/common/datetime.h"
#include "game/common/gamedir.h"
#include "game/common/globals.h"
#include "game/common/sysoplog.h"
#include "game/common/textutil.h"
#include "game/multiplayer/gamestate.h"
#include "game/multiplayer/storage.h"
#include "game/shell/config.h"
#include "game/shell/sysop_parts.h"
#include "game/shell/tidy.h"

namespace {

// How long a finished game stays in "completed" (the expiry pass's rule).
constexpr int kKeepCompletedDays = 7;

// The sysop's commands act for nobody: the log names them so.
void ActAsSysop() {
  // Unlike the door, which takes the alias from the drop file, this alias is never empty. Config
  // is read here because the listings and the expiry report use Config.DaysUntilExpire.
  HoldAliasForWrite = kSysopAlias;
  Config = ReadConfig();
}

// Any status outside the four named cases falls out of the switch and is shown by number, so an
// unexpected value still gives a line of its own instead of an empty text.
std::string StatusText(const TPvPGameState& s) {
  switch (s.Status) {
    case gsWaitingForPlayers: return "waiting for an opponent";
    case gsInProgress: return "in progress";
    case gsCompleted: return s.Winner.empty() ? "completed" : "completed, won by " + s.Winner;
    case gsAbandoned: return "abandoned";
  }
  return "status " + std::to_string(static_cast<int>(s.Status));
}

// An empty alias means nobody holds the seat. A display name is added in parentheses only when it
// says something the alias does not: alias "bob" with name "Bob" gives "bob (Bob)", and with name
// "bob" gives just "bob".
std::string Seat(const std::string& alias, const std::string& name) {
  if (alias.empty()) return "(open seat)";
  return name.empty() || name == alias ? alias : alias + " (" + name + ")";
}

// One line of --games.
std::string GameLine(const TSysopGame& g, TDateTime expires, const char* expiresWhat) {
  const TPvPGameState& s = g.State;
  std::string line = "  #" + std::to_string(s.GameNumber) + "  " + StatusText(s) + "; " +
                     Seat(s.Player1Alias, s.Player1DisplayName) + " vs " +
                     Seat(s.Player2Alias, s.Player2DisplayName);
  // Whose turn it is appears only for games in progress, and only when the file names a player to
  // move.
  if (s.Status == gsInProgress && !s.CurrentTurnAlias.empty())
    line += "; " + s.CurrentTurnAlias + " to move";
  line += "; month " + std::to_string(s.MonthNumber) + "; last move " +
          SysopDateText(s.LastMoveDate) + "; " + expiresWhat + " " + SysopDateText(expires) + "; " +
          g.Path;
  return PrintableText(line) + "\n";
}

// Accepts only decimal digits, nine at most, so std::stol cannot exceed int32_t (999999999 is
// below 2147483647). Signs, blanks and an empty text are refused, and "0007" reads as 7. Zero
// passes the digit test but is refused by the final check, although number has already been
// written by then.
bool ParseGameNumber(const std::string& text, int32_t& number) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  number = static_cast<int32_t>(std::stol(text));
  return number > 0;
}

// What a game folder holds by file name, for the before and after of the
// maintenance.
std::map<std::string, TSysopGame> ByPath(const std::vector<TSysopGame>& games) {
  // Keyed by the path relative to the game directory, so a game can be matched across the before
  // and after listings by its file. If two entries share a path, emplace keeps the first.
  std::map<std::string, TSysopGame> map;
  for (const TSysopGame& g : games) map.emplace(g.Path, g);
  return map;
}

std::string GameName(const TSysopGame& g) {
  return "game #" + std::to_string(g.State.GameNumber) + " (" + g.Path + ")";
}

// Only exactly one takes the singular: Plural(1, ...) gives "1 stale temporary file", while 0 and
// 3 take the plural form.
std::string Plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

const char* const kSysopAlias = "(sysop)";

// The seconds are decoded only because DecodeTime fills all three fields. The text stops at
// minutes.
std::string SysopDateText(TDateTime t) {
  int year, month, day, hour, minute, second;
  DecodeDate(t, year, month, day);
  DecodeTime(t, hour, minute, second);
  return Format("%04d-%02d-%02d %02d:%02d", year, month, day, hour, minute);
}

// The empty folder name stands for the game directory itself. Each folder name ends in "/", so
// folder + name is the path relative to the game directory. A folder that cannot be listed adds
// nothing and raises no error.
std::vector<TSysopTemp> SysopTempFiles() {
  std::vector<TSysopTemp> temps;
  const std::string dir = GetGameDir();
  // Taken once before the scan, so every age is measured from the same moment.
  const TDateTime now = Now();
  for (const char* folder : {"", "games/active/", "games/completed/"}) {
    std::vector<std::string> names;
    if (!ListFolder(dir + folder, names)) continue;
    for (const std::string& name : names) {
      // A name counts as temporary when it contains ".tmp." anywhere, not only at its end.
      if (name.find(".tmp.") == std::string::npos) continue;
      FileInfo info;
      Files().Stat(dir + folder + name, info);
      temps.push_back({folder + name, ElapsedMs(now, info.Modified)});
    }
  }
  return temps;
}

// folder is a bare name such as "active"; the slashes are added here, giving "games/active/" under
// the game directory.
std::vector<TSysopGame> SysopScanFolder(const char* folder, bool* listed) {
  std::vector<TSysopGame> games;
  const std::string dir = GetGameDir() + "games/" + folder + "/";
  std::vector<std::string> names;
  // A folder not made yet holds no games; one that cannot be read is a fault.
  const bool ok = ListFolder(dir, names) || !FileExists(dir);
  if (listed) *listed = ok;
  for (const std::string& name : ListGameFiles(dir)) {
    TSysopGame g;
    g.Path = std::string("games/") + folder + "/" + name;
    g.State.LoadFromFile(dir + name);  // a plain state: no random draw
    games.push_back(std::move(g));
  }
  return games;
}

// argv[1][1] is read only after argv[1][0] is '-'. For a lone "-", that index holds the string's
// terminator, so it is not a command. BBS switches such as "-D" or "/N" fail one of the two tests.
bool IsSysopCommand(int argc, char** argv) {
  return argc > 1 && argv[1] && argv[1][0] == '-' && argv[1][1] == '-';
}

int RunSysopCommand(const std::vector<std::string>& args, std::string& out) {
  // With no arguments the command is empty, which matches no table entry and ends as an "unknown
  // command" usage error with exit code 2.
  const std::string command = args.empty() ? std::string() : args[0];
  const size_t operands = args.empty() ? 0 : args.size() - 1;
  auto usage = [&](const std::string& why) {
    out += "qgs: " + PrintableText(why) + " (qgs --help lists the commands)\n";
    return static_cast<int>(seUsage);
  };
  // Handled before the table because it is the only command that takes an operand, and its handler
  // needs the number as well as the output. "--remove-game 12" removes game 12, while
  // "--remove-game 0" or "--remove-game 12 13" is a usage error.
  if (command == "--remove-game") {
    int32_t number = 0;
    if (operands != 1 || !ParseGameNumber(args[1], number))
      return usage("--remove-game takes one game number, as --games shows it");
    return SysopRemoveGame(number, out);
  }
  static const std::map<std::string, int (*)(std::string&)> kCommands = {
      {"--version", SysopVersion},
      {"--help", SysopHelp},
      {"--check", SysopCheck},
      {"--games", SysopGames},
      {"--maintenance", SysopMaintenance},
  };
  auto found = kCommands.find(command);
  if (found == kCommands.end()) return usage("unknown command " + command);
  // A known command followed by anything, such as "--games x", is a usage error and nothing runs.
  if (operands != 0) return usage(command + " takes no arguments");
  return found->second(out);
}

int SysopMain(int argc, char** argv) {
  std::vector<std::string> args;
  // A null argument becomes an empty string, so later code never holds a null pointer.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  Env().Randomize();
  std::string out;
  const int code = RunSysopCommand(args, out);
  // Output is written only after the command ends, all at once, even when the exit code reports a
  // problem.
  Env().StdoutWrite(out);
  return code;
}

int SysopVersion(std::string& out) {
  out +=
      std::string("qgs (Verevar & Uruzodedo) version ") + VERSION + ", updated " + UPDATED + "\n";
  return seOk;
}

int SysopHelp(std::string& out) {
  out +=
      "Usage: qgs [BBS switches]     the door, for one caller (the BBS starts it)\n"
      "       qgs --COMMAND          a sysop's command, at a shell\n"
      "\n"
      "Sysop's commands (plain text on standard output; exit 0 when all is well,\n"
      "1 when a problem was found or the command could not be done, 2 for a usage\n"
      "error):\n"
      "  --version          the program's name, version and date\n"
      "  --help             this text\n"
      "  --check            the game folder's health, one line per finding\n"
      "  --games            the Multiplayer games, active then completed\n"
      "  --remove-game N    removes game N (active or completed), crediting nobody\n"
      "  --maintenance      the expiry pass and the tidy-up of leftovers (for the\n"
      "                     BBS's nightly event)\n"
      "\n"
      "BBS switches (\"-\" or \"/\", the letter, the value with no blank between;\n"
      "exit 0):\n"
      "  -D<path>, -D <path>\n"
      "                     read the caller from a drop file (DOOR32.SYS, DOOR.SYS,\n"
      "                     DORINFO*.DEF, INFO.*)\n"
      "  -N<node>           node number\n"
      "  -S<handle>         an inherited, connected Telnet socket (with -N)\n"
      "  -X                 standard input and output, not the drop file's handle\n"
      "  -L                 local mode, with a login (the default with no switches)\n"
      "  -U                 UTF-8 output for terminals that expect it (no music)\n"
      "  -?                 the usage screen\n"
      "\n"
      "The game folder is the folder qgs is in: " +
      PrintableText(GetGameDir()) + "\n";
  return seOk;
}

int SysopGames(std::string& out) {
  ActAsSysop();
  // Both flags start true, and SysopScanFolder turns one false when its folder exists but cannot
  // be read.
  bool activeListed = true, completedListed = true;
  const std::vector<TSysopGame> active = SysopScanFolder("active", &activeListed);
  const std::vector<TSysopGame> completed = SysopScanFolder("completed", &completedListed);
  out += "Active games: " + std::to_string(active.size()) + "\n";
  for (const TSysopGame& g : active) {
    // TDateTime counts in days, so adding DaysUntilExpire gives the expiry moment directly: a last
    // move on day D with 14 days to expire shows day D+14.
    const TDateTime expires = g.State.LastMoveDate + static_cast<double>(Config.DaysUntilExpire);
    out += GameLine(g, expires, "expires");
  }
  out += "Completed games: " + std::to_string(completed.size()) + "\n";
  for (const TSysopGame& g : completed) {
    // A completed game is deleted kKeepCompletedDays after its last move, so the second date is
    // that deletion time.
    out += GameLine(g, g.State.LastMoveDate + kKeepCompletedDays, "deleted");
  }
  int code = seOk;
  // An unreadable folder has already been listed with zero games. Here it gets its own problem
  // line, and the exit code becomes 1 for either folder.
  for (auto [listed, folder] :
       {std::pair{activeListed, "games/active"}, std::pair{completedListed, "games/completed"}}) {
    if (listed) continue;
    out += std::string("Problem: ") + folder + " cannot be read: " + LastFileError() + "\n";
    code = seProblem;
  }
  return code;
}

int SysopRemoveGame(int32_t number, std::string& out) {
  ActAsSysop();
  // The store lock's folder must exist before RemoveGameNumber can take the lock.
  InitializeGameDirs();  // as the door does: the store lock lives there
  std::vector<std::string> files;
  const std::string game = "game #" + std::to_string(number);
  switch (RemoveGameNumber(number, files)) {
    case rgRemoved:
      // The message relies on files holding the removed game's path first when the result is
      // rgRemoved.
      SysopLog("Removed " + game + " (" + files.front() + ") at the sysop's command", "");
      out += "Removed " + game + ": " + files.front() + " (no one credited)\n";
      return seOk;
    case rgNoSuchGame:
      out += "No game is numbered " + std::to_string(number) + " (qgs --games lists them)\n";
      return seProblem;
    case rgSeveralGames:
      out += "Several files hold " + game + "; nothing removed:\n";
      for (const std::string& f : files) out += "  " + f + "\n";
      return seProblem;
    case rgLockRefused:
      out += "Could not lock the games store: " + LastFileError() + "; nothing removed\n";
      return seProblem;
    // rgFailed, and any result not named above, leaves the switch for the generic failure line
    // below.
    case rgFailed: break;
  }
  out += "Could not remove " + game + ": " + LastFileError() + " (see qgs.log)\n";
  return seProblem;
}

int SysopMaintenance(std::string& out) {
  ActAsSysop();
  InitializeGameDirs();
  const std::string dir = GetGameDir();
  // The snapshots are taken before anything changes, because the report is built only from the
  // difference between the two sets of listings.
  const auto activeBefore = ByPath(SysopScanFolder("active", nullptr));
  const auto completedBefore = ByPath(SysopScanFolder("completed", nullptr));
  const size_t tempsBefore = SysopTempFiles().size();
  const bool leftoverBefore = FileExists(ChangeRecordPath());

  // The expiry pass runs before the tidy-up, so both effects show up in the after listings read
  // below.
  CleanupExpiredGames();
  TidyGameDir();

  const auto activeAfter = ByPath(SysopScanFolder("active", nullptr));
  const auto completedAfter = ByPath(SysopScanFolder("completed", nullptr));
  const size_t tempsAfter = SysopTempFiles().size();
  const bool leftoverAfter = FileExists(ChangeRecordPath());

  int code = seOk;
  size_t done = 0;
  out += "Expiry pass (games idle " + std::to_string(Config.DaysUntilExpire) +
         " days or more; completed games kept " + std::to_string(kKeepCompletedDays) + " days):\n";
  // A game missing from active was either moved to completed under the same file name or closed
  // and deleted at once. For example, "games/active/game_5.dat" is looked up as
  // "games/completed/game_5.dat".
  for (const auto& [path, g] : activeBefore) {
    if (activeAfter.count(path)) continue;
    const std::string completedPath = "games/completed/" + path.substr(path.rfind('/') + 1);
    auto moved = completedAfter.find(completedPath);
    if (moved != completedAfter.end()) {
      out += "  " + GameName(g) + ": moved to completed, " + StatusText(moved->second.State) + "\n";
    } else {
      out += "  " + GameName(g) + ": closed and deleted (its last move is over " +
             std::to_string(kKeepCompletedDays) + " days old)\n";
    }
    ++done;
  }
  // A completed game that is gone from the after listing was deleted by the pass.
  for (const auto& [path, g] : completedBefore) {
    if (completedAfter.count(path)) continue;
    out +=
        "  " + GameName(g) + ": deleted, last move " + SysopDateText(g.State.LastMoveDate) + "\n";
    ++done;
  }
  const TDateTime now = Now();
  for (const auto& [path, g] : activeAfter) {
    // Any active game still at or past the expiry age after the pass is reported as a problem.
    // With 14 days, that limit is 14 × kMsPerDay milliseconds.
    if (ElapsedMs(now, g.State.LastMoveDate) < Config.DaysUntilExpire * kMsPerDay) continue;
    out += "  Problem: " + GameName(g) + " is stale but was not closed (see qgs.log)\n";
    code = seProblem;
  }
  // "nothing to do" is printed only when the pass changed nothing and left no stale game behind.
  if (done == 0 && code == seOk) out += "  nothing to do\n";

  out += "Tidy-up of leftovers:\n";
  // A change record present before and gone after means the tidy-up finished a change that had
  // been left half done.
  if (leftoverBefore && !leftoverAfter)
    out += "  finished a change a stopped node left half done\n";
  if (leftoverAfter) {
    out += "  Problem: a change record is still there (" + ChangeRecordPath() + "); see qgs.log\n";
    code = seProblem;
  }
  if (tempsAfter < tempsBefore)
    out += "  removed " +
           Plural(tempsBefore - tempsAfter, "stale temporary file", "stale temporary files") + "\n";
  if (tempsAfter > 0)
    out += "  left " + Plural(tempsAfter, "temporary file", "temporary files") +
           " younger than an hour or not this program's\n";
  // This section says "nothing to do" only when there was neither a change record nor a temporary
  // file to begin with.
  if (!leftoverBefore && !leftoverAfter && tempsBefore == 0) out += "  nothing to do\n";
  return code;
}
