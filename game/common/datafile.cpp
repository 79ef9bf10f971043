#include "game/common/datafile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "doorkit/filesystem.h"
#include "game/common/sysoplog.h"
#include "game/common/textutil.h"

namespace {

thread_local std::string t_lastFileError;

// Notes a failed call's message for LastFileError; true when err is 0.
bool Note(int err) {
  if (err != 0) t_lastFileError = FileErrorText(err);
  return err == 0;
}

}  // namespace

std::string LastFileError() { return t_lastFileError; }

namespace {

const char* const kUnlockedKey = "this folder cannot be locked";

// What the file layer says of a link, FIFO, device or folder where a plain
// file should be (see doorkit/filesystem.h).
bool NotPlain(int err) { return err == ELOOP || err == EINVAL || err == EISDIR; }

// Such a thing stays where it is until the sysop removes it, and every look
// at the name meets it again: it is logged once.
void LogIfNotPlain(int err, const std::string& path) {
  if (NotPlain(err)) {
    SysopLogOnce(path, "Not a plain file (a link, FIFO, device or folder), left alone: " + path,
                 FileErrorText(err));
  }
}

}  // namespace

DataFileLock::DataFileLock(const std::string& path) {
  const TDateTime asked = Now();
  error_ = Files().Lock(path + ".lock", handle_);
  if (error_ == ETIMEDOUT) {
    // Another node kept it past the wait's bound: stopped while holding it,
    // most likely. The caller's change is not made, as for a refusal.
    handle_ = -1;
    const std::string waited = std::to_string(SecondsBetween(Now(), asked));
    t_lastFileError = "another node held it for " + waited + " s";
    SysopLog("Gave up waiting for the lock " + path + ".lock after " + waited + " s",
             "another node held it all that time");
    return;
  }
  if (!Note(error_)) {
    handle_ = -1;
    // Every refused lock is in the sysop's log: it means a share without
    // working locks, and the change the caller wanted was not made.
    if (NotPlain(error_)) {
      LogIfNotPlain(error_, path + ".lock");
    } else if (LockImpossible(error_)) {
      // The change goes ahead unlocked, as it did before there were locks:
      // the alternative, losing every result, is worse than the last
      // writer winning now and then. Every lock of the folder would say the
      // same, so once is enough.
      unlocked_ = true;
      SysopLogOnce(kUnlockedKey,
                   "This game folder cannot be locked; changes are made without locks, and "
                   "the last writer wins (" +
                       path + ".lock)",
                   LastFileError());
    } else {
      SysopLog("Could not lock " + path + ".lock", LastFileError());
    }
  }
}

LockState ProbeLock(const std::string& path, std::string& why) {
  int handle = -1;
  const int err = Files().Lock(path + ".lock", handle);
  if (err == 0) {
    Files().Unlock(handle);
    why.clear();
    return LockState::Lockable;
  }
  why = FileErrorText(err);
  return NotPlain(err) || !LockImpossible(err) ? LockState::Failed : LockState::Unlockable;
}

DataFileLock::~DataFileLock() {
  if (handle_ >= 0) Files().Unlock(handle_);
}

namespace {

// A failed change of a data file is in the sysop's log: the old file is
// whole, but the change the caller made is not on disk.
bool Logged(int err, const std::string& what) {
  if (Note(err)) return true;
  SysopLog(what, LastFileError());
  return false;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, const std::string& contents) {
  return Logged(Files().WriteFileAtomic(path, contents), "Could not write " + path);
}

bool WriteFileAtomicUnsynced(const std::string& path, const std::string& contents) {
  return Logged(Files().WriteFileAtomicUnsynced(path, contents), "Could not write " + path);
}

bool SyncFolder(const std::string& folder) {
  return Logged(Files().SyncFolder(folder), "Could not flush the folder " + folder);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool FileExists(const std::string& path) {
  FileInfo info;
  return Files().Stat(path, info) == 0;
}

bool DeleteFile(const std::string& path) {
  int err = Files().Remove(path);
  return err == ENOENT || Logged(err, "Could not remove " + path);
}

bool RenameFile(const std::string& from, const std::string& to) {
  return Logged(Files().Rename(from, to), "Could not rename " + from + " to " + to);
}

bool RenameFileUnlogged(const std::string& from, const std::string& to) {
  return Note(Files().Rename(from, to));
}

bool DeleteFileUnlogged(const std::string& path) {
  const int err = Files().Remove(path);
  return err == ENOENT || Note(err);
}

bool MakeFolder(const std::string& path) {
  int err = Files().MakeFolder(path);
  if (err == EEXIST) {
    FileInfo info;
    if (Files().Stat(path, info) == 0 && info.Kind == FileKind::Folder) return true;
  }
  return Note(err);
}

bool ListFolder(const std::string& path, std::vector<std::string>& names) {
  if (!Note(Files().ListFolder(path, names))) return false;
  std::sort(names.begin(), names.end());
  return true;
}

namespace {

// Reads the file. state: the failure was a state of the file rather than of
// this read (not a plain file, too large), logged once for the session.
int ReadNotingState(const std::string& path, std::string& contents, bool& state) {
  const int err = Files().ReadFile(path, contents);
  // A state of the file, not of this read: said once, not at every look.
  LogIfNotPlain(err, path);
  if (err == EFBIG) {
    SysopLogOnce(path,
                 "Damaged file (larger than " + std::to_string(kMaxReadBytes) +
                     " bytes) left as it is: " + path,
                 FileErrorText(err));
  }
  state = NotPlain(err) || err == EFBIG;
  return err;
}

}  // namespace

bool ReadFileText(const std::string& path, std::string& contents) {
  bool state;
  return Note(ReadNotingState(path, contents, state));
}

bool ReadFileTextAndInfo(const std::string& path, std::string& contents, FileInfo& info) {
  return Note(Files().ReadFileAndInfo(path, contents, info));
}

bool ReadFileLines(const std::string& path, std::vector<std::string>& lines) {
  std::string text;
  if (!ReadFileText(path, text)) return false;
  lines = SplitLines(text);
  return true;
}

namespace {

// The decimal integer at the start of line (after blanks or tabs, with an
// optional sign); end is where its digits stop. False when there is none.
bool ParseIntAt(std::string_view line, int32_t& value, size_t& end) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i == line.size()) return false;
  bool negative = line[i] == '-';
  if (line[i] == '-' || line[i] == '+') ++i;
  size_t digitsStart = i;
  int64_t magnitude = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    if (magnitude <= INT32_MAX) magnitude = magnitude * 10 + (line[i] - '0');
  }
  if (i == digitsStart) return false;
  value = ClampInt32(negative ? -magnitude : magnitude);
  end = i;
  return true;
}

}  // namespace

bool ParseIntLine(std::string_view line, int32_t& value) {
  int32_t v;
  size_t end;
  if (!ParseIntAt(line, v, end)) return false;
  if (end < line.size() && line[end] != ' ' && line[end] != '\t') return false;
  value = v;
  return true;
}

bool ParseLeadingInt(std::string_view line, int32_t& value) {
  size_t end;
  return ParseIntAt(line, value, end);
}

bool ExistsButUnreadable(const std::string& path) {
  std::string contents;
  return FileExists(path) && !ReadFileText(path, contents);
}

bool ReadForChange(const std::string& path, std::string& contents, bool& existed) {
  contents.clear();
  existed = false;
  bool state;
  const int err = ReadNotingState(path, contents, state);
  if (err == ENOENT) return true;
  existed = true;
  if (err == 0) return true;
  contents.clear();
  return state ? Note(err) : Logged(err, "Could not read " + path);
}

bool ReadLinesForChange(const std::string& path, std::vector<std::string>& lines, bool& existed) {
  std::string text;
  if (!ReadForChange(path, text, existed)) return false;
  lines = SplitLines(text);
  return true;
}
