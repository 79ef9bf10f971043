// qgs --check: the game folder's health, as this process's user finds it.
#include <cerrno>
#include <string>
#include <vector>

#include "doorkit/filesystem.h"
#include "doorkit/stringutils.h"
#include "game/common/commit.h"
#include "game/common/datafile.h"
#include "game/common/datetime.h"
#include "game/common/gamedir.h"
#include "game/common/globals.h"
#include "game/common/textutil.h"
#include "game/multiplayer/rankings.h"
#include "game/shell/sysop.h"
#include "game/shell/sysop_parts.h"

namespace {

// A data file larger than this is damaged: the game does not read it.
constexpr uint64_t kLargestDataFile = kMaxReadBytes;
// A temporary file older than this was left by a writer that was killed.
constexpr int64_t kStaleTempMs = 3600 * 1000;
// The lines of qgs.log shown at the end.
constexpr size_t kLogLinesShown = 10;

// Every finding becomes one line in the caller's output, with the level padded to seven characters
// so that subjects line up. Only problems are counted, and that count alone decides the exit code;
// notes and ok lines never raise it.
class Findings {
 public:
  // Holds a reference to out, so a Findings must not outlive the string it writes to.
  explicit Findings(std::string& out) : out_(out) {}
  void Ok(const std::string& subject, const std::string& text) { Add("ok     ", subject, text); }
  void Note(const std::string& subject, const std::string& text) { Add("note   ", subject, text); }
  void Problem(const std::string& subject, const std::string& text) {
    Add("PROBLEM", subject, text);
    ++problems_;
  }
  int Problems() const { return problems_; }

 private:
  // The subject and text are joined before PrintableText is applied, while the level and the
  // trailing newline are added outside it.
  void Add(const char* level, const std::string& subject, const std::string& text) {
    out_ += std::string(level) + " " + PrintableText(subject + ": " + text) + "\n";
  }
  std::string& out_;
  int problems_ = 0;
};

// A folder is named as such; another kind uses the file layer's own name for it when one is given,
// and falls back to "not a plain file" otherwise. For example, a folder at qgs.dat's path reads "a
// folder where a data file goes: ...".
std::string NotAPlainFile(const FileCheckInfo& info, const char* what) {
  const std::string kind = info.Kind == FileKind::Folder ? "a folder"
                           : info.OtherKind.empty()      ? "not a plain file"
                                                         : info.OtherKind;
  return kind + " where " + what + " goes: the door neither follows nor waits on it";
}

// "" when the lines read as the format says, else what is wrong.
using Parser = std::string (*)(const std::vector<std::string>& lines);

// ParseIntLine's value is discarded, since only whether the line parses matters here.
bool IsNumber(const std::string& line) {
  int32_t value;
  return ParseIntLine(line, value);
}

std::string ParseConfig(const std::vector<std::string>& lines) {
  static const char* const kWhat[] = {"the games limit", "the days until a game expires"};
  for (size_t i = 2; i < 4 && i < lines.size(); ++i) {
    const std::string line = TrimControl(lines[i]);
    if (line.empty()) continue;
    int32_t value;
    if (!TryStrToInt32(line, value))
      return "line " + std::to_string(i + 1) + " (" + kWhat[i - 2] + ") is not a number";
    if (value < 1) return "line " + std::to_string(i + 1) + " (" + kWhat[i - 2] + ") is below 1";
  }
  return "";
}

std::string ParseRecords(const std::vector<std::string>& lines) {
  // Nine lines at least; anything after the ninth is not checked.
  if (lines.size() < 9) return std::to_string(lines.size()) + " lines where there are 9";
  for (size_t i : {0u, 3u, 6u})
    if (!IsNumber(lines[i])) return "line " + std::to_string(i + 1) + " is not a number of months";
  return "";
}

// An empty file passes. After the date and the total, entries take four lines each: the first line
// of an entry is not checked, and the other three must start with a number. Ten lines make two
// entries, while nine leave 7 lines, and 7 % 4 is 3, so the file is "cut short". The number check
// runs first, so a bad number is reported before a short entry.
std::string ParseScores(const std::vector<std::string>& lines) {
  if (lines.empty()) return "";
  TDateTime stamp;
  if (!TryStrToDateTime(lines[0], stamp)) return "line 1 is not the month's date";
  int32_t value;
  if (lines.size() > 1 && !ParseLeadingInt(lines[1], value))
    return "line 2 is not King Computer's total";
  for (size_t i = 2; i < lines.size(); ++i) {
    if ((i - 2) % 4 != 0 && !ParseLeadingInt(lines[i], value))
      return "line " + std::to_string(i + 1) + " is not a number";
  }
  if (lines.size() > 2 && (lines.size() - 2) % 4 != 0) return "the last entry is cut short";
  return "";
}

std::string ParseRankings(const std::vector<std::string>& lines) {
  if (lines.empty()) return "";
  size_t at = 0;
  TDateTime stamp;
  // A first line counts as a date only when it holds "/", "-" or ":" and also parses as one, so a
  // bare player count such as "5" is not taken for a date.
  if (lines[0].find_first_of("/-:") != std::string::npos && TryStrToDateTime(lines[0], stamp)) ++at;
  int32_t count;
  if (at >= lines.size() || !ParseIntLine(lines[at], count) || count < 0)
    return "line " + std::to_string(at + 1) + " is not the number of players";
  // Ten lines a player (nine in the older layout): the two names, then
  // numbers, then the date.
  const size_t body = lines.size() - at - 1;
  // The body must fit exactly. With 3 players, 30 lines means ten per player and 27 means nine; 28
  // is refused.
  if (body != static_cast<size_t>(count) * 10 && body != static_cast<size_t>(count) * 9)
    return std::to_string(count) + " players announced, " + std::to_string(body) + " lines follow";
  // Both layouts match only when there are no players, and then the choice does not matter.
  const size_t per = body == static_cast<size_t>(count) * 10 ? 10 : 9;
  for (size_t r = 0; r < static_cast<size_t>(count); ++r) {
    for (size_t k = 2; k < 8; ++k) {
      const size_t i = at + 1 + r * per + k;
      if (!IsNumber(lines[i])) return "line " + std::to_string(i + 1) + " is not a number";
    }
  }
  return "";
}

std::string ParseOnline(const std::vector<std::string>& lines) {
  // Entries are pairs: the line at an even index is not checked, and the line at an odd index must
  // be a date. Dates are checked before the count, so a bad date is reported ahead of an odd line
  // count.
  for (size_t i = 1; i < lines.size(); i += 2) {
    TDateTime when;
    if (!TryStrToDateTime(lines[i], when))
      return "line " + std::to_string(i + 1) + " is not a date and time";
  }
  if (lines.size() % 2 != 0) return "the last entry has no date";
  return "";
}

std::string ParseGame(const std::vector<std::string>& lines) {
  // rfind with position 0 is a starts-with test, so any header beginning with this text passes,
  // whatever follows "v1.".
  if (lines.empty() || lines[0].rfind("# QGS PvP Game State v1.", 0) != 0)
    return "line 1 is not a game file's header";
  if (lines.size() < 2 || lines[1].empty()) return "no game ID";
  return "";
}

struct DataFile {
  const char* Name;
  Parser Parse;  // nullptr: any text
  bool Written;  // the door replaces it (qgs.cfg it only reads)
};

// SysopCheck checks these in this order.
const DataFile kDataFiles[] = {
    {"qgs.cfg", ParseConfig, false},
    {"qgs.dat", ParseRecords, true},
    {"qgs-user.dat", ParseScores, true},
    {"qgs-best.asc", nullptr, true},
    {"qgs-last.asc", nullptr, true},
    {"qgs-pvp-monthly.dat", ParseRankings, true},
    {"qgs-pvp-alltime.dat", ParseRankings, true},
    {"qgs-pvp-last.dat", ParseRankings, true},
    {"qgs-online.dat", ParseOnline, true},
};

const char* const kLockFiles[] = {
    "qgs.dat.lock",        "qgs-user.dat.lock",   "qgs-pvp-monthly.dat.lock",
    "qgs-online.dat.lock", "qgs-commit.dat.lock", "games/store.lock",
};

// Only exactly one is singular: "1 byte", but "0 bytes".
std::string Bytes(uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// Tries to put a file in the folder and take it away again.
void CheckFolder(Findings& f, const std::string& dir, const std::string& name, bool required) {
  FileCheckInfo info;
  const int err = Files().Inspect(dir + name, info);
  // An empty name stands for the game directory itself.
  const std::string subject = name.empty() ? "the game folder " + dir : name;
  if (info.Kind == FileKind::None) {
    // A missing game directory, or any lookup error other than "does not exist", is a problem. A
    // missing subfolder is only a note.
    if (required || err != ENOENT) {
      f.Problem(subject, "cannot be found: " + FileErrorText(err));
    } else {
      f.Note(subject, "absent: the door makes it when it starts");
    }
    return;
  }
  if (info.Kind != FileKind::Folder) {
    f.Problem(subject, (info.OtherKind.empty() ? std::string("a file") : info.OtherKind) +
                           " where a folder goes");
    return;
  }
  const std::string probe = dir + name + (name.empty() ? "" : "/") + ".qgs-check.probe";
  // An empty probe is written and then removed, so that this user's right to create files in the
  // folder is tested directly. The result of the removal is not checked.
  const int wrote = Files().WriteFileAtomic(probe, "");
  if (wrote != 0) {
    f.Problem(subject, "this user cannot write here: " + FileErrorText(wrote));
    return;
  }
  Files().Remove(probe);
  f.Ok(subject, "a folder this user can write");
}

// Reads a plain file of at most kLargestDataFile bytes; false (with a
// finding) when that cannot be done. Absent files are the caller's.
bool ReadPlain(Findings& f, const std::string& subject, const std::string& path,
               const FileCheckInfo& info, const char* what, std::string& text) {
  if (info.Kind != FileKind::File) {
    f.Problem(subject, NotAPlainFile(info, what));
    return false;
  }
  // The size is checked before reading, so an oversized file is never loaded.
  if (info.Size > kLargestDataFile) {
    f.Problem(subject, Bytes(info.Size) + ", beyond the " + Bytes(kLargestDataFile) +
                           " any data file needs: damaged");
    return false;
  }
  const int err = Files().ReadFile(path, text);
  if (err != 0) {
    f.Problem(subject, "cannot be read: " + FileErrorText(err));
    return false;
  }
  return true;
}

void CheckDataFile(Findings& f, const std::string& dir, const DataFile& file) {
  const std::string path = dir + file.Name;
  FileCheckInfo info;
  const int err = Files().Inspect(path, info);
  if (info.Kind == FileKind::None) {
    // An error other than "does not exist" is a problem. A missing file the door writes is a
    // problem only when it cannot be created here; otherwise absence is fine.
    if (err != ENOENT) {
      f.Problem(file.Name, "cannot be looked at: " + FileErrorText(err));
    } else if (file.Written && !info.Replaceable) {
      f.Problem(file.Name, "absent, and this user cannot create it here");
    } else {
      f.Ok(file.Name, file.Written ? "absent (made when first needed)" : "absent (defaults)");
    }
    return;
  }
  std::string text;
  if (!ReadPlain(f, file.Name, path, info, "a data file", text)) return;
  const std::vector<std::string> lines = SplitLines(text);
  // Parsing comes before the permission check, so a damaged file reports its damage rather than
  // its permissions.
  if (file.Parse) {
    const std::string damage = file.Parse(lines);
    if (!damage.empty()) {
      f.Problem(file.Name, "does not read as it should: " + damage);
      return;
    }
  }
  if (file.Written && !info.Replaceable) {
    f.Problem(file.Name,
              "this user cannot replace it (the folder's write permission, or a "
              "sticky folder and another owner)");
    return;
  }
  f.Ok(file.Name, Bytes(info.Size) + ", " + std::to_string(lines.size()) + " lines, reads whole" +
                      (file.Parse ? " and parses" : ""));
}

void CheckLockFiles(Findings& f, const std::string& dir) {
  std::string writableLock;
  // fine counts the lock files that are absent or usable, and the single ok line below appears
  // only when all six are.
  int fine = 0;
  for (const char* name : kLockFiles) {
    FileCheckInfo info;
    Files().Inspect(dir + name, info);
    if (info.Kind == FileKind::None) {
      ++fine;
      continue;
    }
    if (info.Kind != FileKind::File) {
      f.Problem(name, NotAPlainFile(info, "a lock file"));
    } else if (!info.Writable) {
      // Locked through a read-only descriptor where the file system allows
      // that, as the door does; else the door changes the files unlocked.
      const int err = Files().TryLock(dir + name);
      if (err == 0) {
        ++fine;
        f.Note(name,
               "this user cannot open it for writing; its lock is taken read-only, which "
               "this file system allows (best, every node's user can write the lock files)");
      } else {
        f.Problem(name,
                  "this user cannot open it for writing, and this file system grants no "
                  "lock to a reader (" +
                      FileErrorText(err) +
                      "): the door changes the files unlocked, the last writer wins");
      }
    } else {
      ++fine;
      // The first writable lock file is remembered for the locking test below, in case the probe
      // cannot be made.
      if (writableLock.empty()) writableLock = dir + name;
    }
  }
  if (fine == static_cast<int>(std::size(kLockFiles)))
    f.Ok("lock files", "each absent or a plain file this user can open for writing");

  // Whether this file system grants locks at all: try one, on a file of its
  // own when the folder allows, else on a lock file already there.
  const std::string probe = dir + ".qgs-check.lock";
  int err = Files().TryLock(probe);
  Files().Remove(probe);
  // This is tried only when the probe fails and a writable lock file exists.
  if (err != 0 && !writableLock.empty()) err = Files().TryLock(writableLock);
  if (err == 0) {
    f.Ok("locks", "this file system grants them");
  } else if (err == EACCES || err == EPERM || err == EROFS) {
    // No file to try one on: a fault of the folder, reported above.
    f.Note("locks",
           "could not be tried, with no lock file this user can open: " + FileErrorText(err));
  } else {
    f.Problem("locks", "this file system refuses them: " + FileErrorText(err) +
                           " (an NFS mount without its lock service, or SMB without POSIX "
                           "locks): the door changes the files unlocked, the last writer wins");
  }
}

void CheckChangeRecords(Findings& f, const std::string& dir) {
  FileCheckInfo info;
  // Any change record still on disk is a problem, even though the next node or --maintenance can
  // finish it.
  if (Files().Inspect(ChangeRecordPath(), info) == 0) {
    if (info.Kind != FileKind::File) {
      f.Problem("qgs-commit.dat", NotAPlainFile(info, "the change record"));
    } else {
      f.Problem("qgs-commit.dat",
                "a leftover change record, from " + SysopDateText(info.Modified) +
                    ": a node stopped half way through a change; the next node, or qgs "
                    "--maintenance, finishes it");
    }
  } else {
    f.Ok("qgs-commit.dat", "no change left half done");
  }
  // Looked up in the game directory under its own name. It is a problem as long as it exists.
  if (Files().Inspect(dir + "qgs-commit.dat.damaged", info) == 0) {
    f.Problem("qgs-commit.dat.damaged",
              "a damaged change record set aside on " + SysopDateText(info.Modified) +
                  ": the change it held was not made; read it (qgs.log says more), then delete it");
  }
}

void CheckTempFiles(Findings& f) {
  int fresh = 0;
  for (const TSysopTemp& temp : SysopTempFiles()) {
    if (temp.AgeMs < kStaleTempMs) {
      ++fresh;
      continue;
    }
    // The hours are whole hours rounded down, so a file 5,400,000 ms old shows as "1 hours old".
    f.Note(temp.Path, "a stale temporary file (" + std::to_string(temp.AgeMs / 3600000) +
                          " hours old), left by a writer that was stopped; qgs --maintenance "
                          "removes it");
  }
  // Fresh files are counted rather than listed, since a running door may still be writing them.
  if (fresh > 0)
    f.Note("temporary files", std::to_string(fresh) + " younger than an hour (in use)");
}

void CheckGameFiles(Findings& f, const std::string& dir) {
  for (const char* folder : {"games/active/", "games/completed/"}) {
    std::vector<std::string> names;
    // A folder that cannot be listed is skipped without a finding of its own here.
    if (!ListFolder(dir + folder, names)) continue;  // CheckFolder has said so
    int good = 0;
    for (const std::string& name : names) {
      // Only names ending in ".dat" are read as games; other names are skipped without a finding.
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".dat") != 0) continue;
      const std::string subject = folder + name;
      FileCheckInfo info;
      Files().Inspect(dir + subject, info);
      std::string text;
      if (!ReadPlain(f, subject, dir + subject, info, "a game file", text)) continue;
      const std::string damage = ParseGame(SplitLines(text));
      if (!damage.empty()) {
        f.Problem(subject, "does not read as a game file: " + damage);
        continue;
      }
      if (!info.Replaceable) {
        f.Problem(subject, "this user cannot replace it");
        continue;
      }
      ++good;
    }
    // The subject drops the trailing slash, as in "games/active". This line is written for each
    // folder even when some of its files had problems; good counts only the files that raised
    // none.
    f.Ok(std::string(folder, std::char_traits<char>::length(folder) - 1),
         std::to_string(good) + (good == 1 ? " game file" : " game files") + " that read whole");
  }
}

void ShowLogTail(Findings& f, std::string& out, const std::string& dir) {
  const std::string path = dir + "qgs.log";
  FileCheckInfo info;
  // Any lookup failure, not only a missing file, is reported as an absent log.
  if (Files().Inspect(path, info) != 0) {
    f.Ok("qgs.log", "absent: nothing has gone wrong that the door had to report");
    return;
  }
  // The append check comes before the read, so it is reported even when the read below fails.
  if (info.Kind == FileKind::File && !info.Writable)
    f.Problem("qgs.log", "this user cannot append to it: failures go unrecorded");
  std::string text;
  if (!ReadPlain(f, "qgs.log", path, info, "the log", text)) return;
  std::vector<std::string> lines = SplitLines(text);
  // The tail is written straight to out, not through Findings, so it never counts as a problem. A
  // 25-line log starts at index 15 and says "the last 10".
  const size_t from = lines.size() > kLogLinesShown ? lines.size() - kLogLinesShown : 0;
  out += "qgs.log, " + std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines") +
         (from == 0 ? ":\n" : "; the last " + std::to_string(lines.size() - from) + ":\n");
  for (size_t i = from; i < lines.size(); ++i) out += "  " + PrintableText(lines[i]) + "\n";
}

}  // namespace

int SysopCheck(std::string& out) {
  // Only the alias is set here, and Config is not read.
  HoldAliasForWrite = kSysopAlias;
  const std::string dir = GetGameDir();
  Findings f(out);
  // The folders are checked before the files in them, so a missing or unwritable folder is
  // reported ahead of what follows from it.
  CheckFolder(f, dir, "", true);
  CheckFolder(f, dir, "games", false);
  CheckFolder(f, dir, "games/active", false);
  CheckFolder(f, dir, "games/completed", false);
  for (const DataFile& file : kDataFiles) CheckDataFile(f, dir, file);
  CheckGameFiles(f, dir);
  CheckLockFiles(f, dir);
  CheckChangeRecords(f, dir);
  CheckTempFiles(f);
  ShowLogTail(f, out, dir);
  out += f.Problems() == 0 ? "No problems found.\n"
                           : std::to_string(f.Problems()) +
                                 (f.Problems() == 1 ? " problem found.\n" : " problems found.\n");
  // Exit code 1 comes from problems alone; notes never change it.
  return f.Problems() == 0 ? seOk : seProblem;
}
