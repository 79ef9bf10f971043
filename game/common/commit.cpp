#include "game/common/commit.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <string_view>

#include "doorkit/filesystem.h"
#include "doorkit/platform.h"
#include "game/common/datafile.h"
#include "game/common/datetime.h"
#include "game/common/gamedir.h"
#include "game/common/sysoplog.h"

namespace {

const char* const kRecordName = "qgs-commit.dat";
const char* const kHeader = "# QGS change";
const char* const kEnd = "end";
const char* const kTempInfix = ".tmp.";
constexpr size_t kTagLength = 6;  // as every temporary file's (see IsTempName)
constexpr int64_t kStaleTempMs = 60 * 60 * 1000;

// A path of the game directory as the record holds it, and back.
std::string Relative(const std::string& dir, const std::string& path) {
  return path.compare(0, dir.size(), dir) == 0 ? path.substr(dir.size()) : path;
}
std::string Absolute(const std::string& dir, const std::string& name) { return dir + name; }

struct RecordStep {
  bool Remove = false;
  std::string Temp;  // put only
  std::string Target;
};

std::string RecordText(const std::string& dir, const std::vector<RecordStep>& steps) {
  std::string text = std::string(kHeader) + "\n";
  for (const RecordStep& s : steps) {
    if (s.Remove) {
      text += "remove\n" + Relative(dir, s.Target) + "\n";
    } else {
      text += "put\n" + Relative(dir, s.Temp) + "\n" + Relative(dir, s.Target) + "\n";
    }
  }
  return text + kEnd + "\n";
}

std::string TargetNames(const std::string& dir, const std::vector<RecordStep>& steps) {
  std::string names;
  for (const RecordStep& s : steps) names += (names.empty() ? "" : ", ") + Relative(dir, s.Target);
  return names;
}

// A name as this program writes it in a record: a plain file name in the
// game directory, in games/active or in games/completed. Anything else
// (another folder, an absolute path, an empty, "." or ".." part) comes
// from a damaged or planted record, and renaming over or removing it could
// reach through a link to a file outside.
bool InsideName(const std::string& name) {
  std::string_view base = name;
  for (std::string_view folder : {"games/active/", "games/completed/"}) {
    if (base.substr(0, folder.size()) == folder) {
      base.remove_prefix(folder.size());
      break;
    }
  }
  return !base.empty() && base != "." && base != ".." && base.find('/') == std::string_view::npos;
}

bool IsTagChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// True when temp is a change's temporary file of target: target + ".tmp."
// and a tag of six letters or digits, in the same folder.
bool IsTempOf(const std::string& temp, const std::string& target) {
  const size_t head = target.size() + std::char_traits<char>::length(kTempInfix);
  if (temp.size() != head + kTagLength || temp.compare(0, target.size(), target) != 0 ||
      temp.compare(target.size(), head - target.size(), kTempInfix) != 0) {
    return false;
  }
  for (size_t i = head; i < temp.size(); ++i) {
    if (!IsTagChar(temp[i])) return false;
  }
  return true;
}

// False when the text is not a whole record, as Commit writes one: each put
// renames a change's own temporary file over its file.
bool ParseRecord(const std::string& dir, const std::string& text, std::vector<RecordStep>& steps) {
  std::vector<std::string> lines = SplitLines(text);
  if (lines.size() < 2 || lines.front() != kHeader || lines.back() != kEnd) return false;
  for (size_t i = 1; i + 1 < lines.size();) {
    RecordStep s;
    if (lines[i] == "remove" && i + 2 < lines.size() && InsideName(lines[i + 1])) {
      s.Remove = true;
      s.Target = Absolute(dir, lines[i + 1]);
      i += 2;
    } else if (lines[i] == "put" && i + 3 < lines.size() && InsideName(lines[i + 2]) &&
               IsTempOf(lines[i + 1], lines[i + 2])) {
      s.Temp = Absolute(dir, lines[i + 1]);
      s.Target = Absolute(dir, lines[i + 2]);
      i += 3;
    } else {
      return false;
    }
    steps.push_back(std::move(s));
  }
  return true;
}

// The folders the change renamed into or removed from, the record's among
// them, each flushed to the disk once: after a power cut the change is still
// made, as its caller is told.
void SyncFolders(const std::string& recordPath, const std::vector<RecordStep>& steps) {
  std::vector<std::string> folders{FolderOf(recordPath)};
  for (const RecordStep& s : steps) {
    const std::string folder = FolderOf(s.Target);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  for (const std::string& folder : folders) SyncFolder(folder);
}

// Steps 3 and 4; each may have been done already by a process that died.
// Puts first, then removals: a game moved to "completed" is never in neither
// folder. False, with the record left for the next try, when a step failed;
// untouched then says whether that was before any step was done.
bool Apply(const std::string& recordPath, const std::vector<RecordStep>& steps,
           bool* untouched = nullptr) {
  if (untouched) *untouched = true;
  for (const RecordStep& s : steps) {
    if (s.Remove || !FileExists(s.Temp)) continue;
    if (!RenameFileUnlogged(s.Temp, s.Target)) {
      const std::string why = LastFileError();
      // Untouched, the caller takes the change back: it was never made.
      SysopLog((untouched && *untouched ? "Could not change " : "Could not finish a change to ") +
                   s.Target,
               why);
      return false;
    }
    if (untouched) *untouched = false;
  }
  for (const RecordStep& s : steps) {
    if (!s.Remove) continue;
    if (!DeleteFileUnlogged(s.Target)) {
      const std::string why = LastFileError();
      SysopLog(
          (untouched && *untouched ? "Could not remove " : "Could not finish a change removing ") +
              s.Target,
          why);
      return false;
    }
    if (untouched) *untouched = false;
  }
  const bool recordGone = DeleteFileUnlogged(recordPath);
  if (!recordGone) SysopLog("Could not remove the change record " + recordPath, LastFileError());
  SyncFolders(recordPath, steps);
  return recordGone;
}

// True when a file the record names is a folder: no change is made of
// folders, and its steps could never be done (nor the record finished).
bool NamesAFolder(const std::vector<RecordStep>& steps) {
  for (const RecordStep& s : steps) {
    for (const std::string* path : {&s.Temp, &s.Target}) {
      FileInfo info;
      if (!path->empty() && Files().Stat(*path, info) == 0 && info.Kind == FileKind::Folder) {
        return true;
      }
    }
  }
  return false;
}

// With the record's lock held.
void FinishLocked(const std::string& dir, const std::string& recordPath) {
  std::string text;
  if (!FileExists(recordPath)) return;
  if (!ReadFileText(recordPath, text)) {
    SysopLog("Could not read the change record " + recordPath, LastFileError());
    return;
  }
  std::vector<RecordStep> steps;
  if (!ParseRecord(dir, text, steps) || NamesAFolder(steps)) {
    // Records are renamed into place whole, so this one was damaged from
    // outside; replaying part of it could split what it names.
    if (RenameFileUnlogged(recordPath, recordPath + ".damaged")) {
      SysopLog("Damaged change record set aside as " + recordPath + ".damaged", "");
    } else {
      SysopLog("Could not set aside the damaged change record " + recordPath, LastFileError());
    }
    return;
  }
  const std::string names = TargetNames(dir, steps);
  if (Apply(recordPath, steps)) {
    SysopLog("Finished a change that a stopped process left half done", names);
  }
}

bool IsTempName(const std::string& name, std::string& base) {
  const size_t n = name.size();
  if (n < 11 || name.compare(n - 11, 5, ".tmp.") != 0) return false;
  for (size_t i = n - 6; i < n; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  base = name.substr(0, n - 11);
  // The temporary file of a change's own temporary file.
  std::string inner;
  if (IsTempName(base, inner)) base = inner;
  return !base.empty();
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  ListFolder(folder, names);
  return names;
}

// The file's age by its modification time, in ms; false when it is gone.
bool FileAgeMs(const std::string& path, int64_t& age) {
  FileInfo info;
  if (Files().Stat(path, info) != 0 || info.Kind != FileKind::File) return false;
  age = ElapsedMs(Now(), info.Modified);
  return true;
}

// A tag for this change's temporary files that no other change's are named
// by: a leftover's are still needed by its record, and another process's,
// should two ever write at once, are its own (hence the process id).
std::string NewTempTag(const std::vector<RecordStep>& steps) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  static uint64_t serial = 0;
  const uint64_t pid = static_cast<uint64_t>(getpid());
  for (;;) {
    uint64_t n = (pid * 1000003u + ++serial) % 2176782336u;  // 36^6 tags
    std::string tag(kTagLength, '0');
    for (size_t i = kTagLength; i-- > 0; n /= 36) tag[i] = kDigits[n % 36];
    const bool taken = std::any_of(steps.begin(), steps.end(), [&](const RecordStep& s) {
      return !s.Remove && FileExists(s.Target + kTempInfix + tag);
    });
    if (!taken) return tag;
  }
}

// With the locks of the steps' files held and no record left: their
// temporary files other than this change's own are a change's that died
// before its commit point, which nothing will ever use.
void DropDeadTemps(const std::vector<RecordStep>& steps) {
  std::map<std::string, int> folders;
  for (const RecordStep& s : steps) {
    if (!s.Remove) folders[s.Target.substr(0, s.Target.rfind('/') + 1)];
  }
  for (const auto& [folder, unused] : folders) {
    for (const std::string& name : FolderNames(folder)) {
      const std::string path = folder + name;
      const bool dead = std::any_of(steps.begin(), steps.end(), [&](const RecordStep& s) {
        return !s.Remove && path != s.Temp && IsTempOf(path, s.Target);
      });
      if (dead) DeleteFile(path);
    }
  }
}

}  // namespace

std::string ChangeRecordPath() { return GetGameDir() + kRecordName; }

void TFileChange::Put(const std::string& path, const std::string& contents) {
  steps_.push_back({path, contents, false});
}

void TFileChange::Remove(const std::string& path) { steps_.push_back({path, std::string(), true}); }

bool TFileChange::Commit() {
  const std::string dir = GetGameDir();
  const std::string recordPath = dir + kRecordName;
  std::vector<RecordStep> steps;
  auto dropTemps = [&] {
    for (const RecordStep& s : steps) {
      if (!s.Temp.empty()) DeleteFile(s.Temp);
    }
  };
  for (const Step& step : steps_) steps.push_back({step.Remove, std::string(), step.Path});
  const std::string tag = NewTempTag(steps);
  // Step 1, before the record's lock: writing may take a while. The names
  // are this change's own, so a leftover change that cannot be finished yet
  // keeps its temporary files whatever becomes of this one.
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].Remove) continue;
    steps[i].Temp = steps[i].Target + kTempInfix + tag;
    if (!WriteFileAtomic(steps[i].Temp, steps_[i].Contents)) {
      steps[i].Temp.clear();
      dropTemps();
      return false;
    }
    // Renamed over its file later, it must keep that file's permissions (a
    // sysop's chmod), not take the new temporary file's.
    if (const int err = Files().CopyMode(steps[i].Target, steps[i].Temp)) {
      SysopLog("Could not give " + steps[i].Temp + " the permissions of " + steps[i].Target,
               FileErrorText(err));
      dropTemps();
      return false;
    }
  }
  DataFileLock lock(recordPath);
  if (!lock.Held()) {
    // Unlocked, another node's record could be written over ours or ours
    // over a dead one's. The refusal is in the sysop's log.
    dropTemps();
    return false;
  }
  FinishLocked(dir, recordPath);
  if (FileExists(recordPath)) {
    // A leftover that could not be finished (or a damaged record that could
    // not be set aside) is still there: written over, a dead process's
    // change would stay half done for good, and the files it names are not
    // yet what this change was worked out from.
    // How it could not be finished is in the sysop's log.
    dropTemps();
    return false;
  }
  DropDeadTemps(steps);
  // Step 2: the commit point.
  if (!WriteFileAtomic(recordPath, RecordText(dir, steps))) {
    dropTemps();
    return false;
  }
  bool untouched = true;
  if (Apply(recordPath, steps, &untouched) || !untouched) return true;
  // Its first step failed (something in the way of a file, say): nothing has
  // changed yet, so the change is taken back rather than left for others to
  // retry. Without its record the temporary files are mere leftovers.
  // Apply has logged the failed step.
  if (!DeleteFileUnlogged(recordPath)) {
    SysopLog("Could not take back a change, left for the next one to finish: could not remove " +
                 recordPath,
             LastFileError());
    return true;
  }
  dropTemps();
  return false;
}

void FinishLeftoverChange() {
  const std::string dir = GetGameDir();
  const std::string recordPath = dir + kRecordName;
  // A record seen before the lock may be a live change's, which is gone once
  // the lock is ours; one not seen cannot be a dead process's.
  if (!FileExists(recordPath)) return;
  DataFileLock lock(recordPath);
  if (lock.Held()) FinishLocked(dir, recordPath);  // else the next holder does
}

bool LeftoverTouches(const std::string& path) {
  const std::string dir = GetGameDir();
  const std::string recordPath = dir + kRecordName;
  if (!FileExists(recordPath)) return false;
  std::string text;
  std::vector<RecordStep> steps;
  // One that cannot be read or parsed may name anything.
  bool touches = !ReadFileText(recordPath, text) || !ParseRecord(dir, text, steps);
  for (const RecordStep& s : steps) touches = touches || s.Target == path;
  // Why the leftover is not finished was logged where it was tried.
  return touches;
}

void RemoveStaleTempFiles(const std::string& folder, bool (*mine)(const std::string& name)) {
  if (FileExists(ChangeRecordPath())) return;  // its temporary files are still needed
  for (const std::string& name : FolderNames(folder)) {
    std::string base;
    if (!IsTempName(name, base) || !mine(base)) continue;
    int64_t age = 0;
    if (FileAgeMs(folder + name, age) && age > kStaleTempMs && !DeleteFileUnlogged(folder + name)) {
      SysopLog("Could not remove the stale temporary file " + folder + name, LastFileError());
    }
  }
}

bool HasTempFiles(const std::string& folder) {
  std::string base;
  for (const std::string& name : FolderNames(folder)) {
    if (IsTempName(name, base)) return true;
  }
  return false;
}
