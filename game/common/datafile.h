// Shared data files: every node of the BBS reads and rewrites the same
// files in the game directory, so
//   - a rewrite is atomic: WriteFileAtomic writes a temporary file in the
//     same folder and renames it over the old one, so a reader sees either
//     the old contents or the new, never a part;
//   - every read-change-write holds the file's DataFileLock from before the
//     read until after the write, so no node's change is lost.
// A plain read needs no lock. Never hold a lock while waiting for a key.
//
//   {
//     DataFileLock lock(path);
//     std::vector<std::string> lines;
//     ReadFileLines(path, lines);
//     ... change ...
//     WriteFileAtomic(path, text);
//   }
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/filesystem.h"
#include "doorkit/stringutils.h"

// Holds the advisory lock of one shared data file while it lives. The lock
// is an exclusive whole-file lock on a companion file, path + ".lock",
// created when missing and left in place; it holds across machines on NFS.
// Construction blocks until the lock is free. Where no lock can be had at
// all (lock files of another user on NFS, a file system without locks:
// LockImpossible), the change is made without one, as it was before there
// were locks, the last writer winning: Held() is true, Unlocked() says so,
// and the sysop's log says it once a session. Any other lock that cannot
// be taken (a lock file that is a link, an I/O error) is not held: the
// caller must then make no change, and LastFileError() (or Error()) says
// why; the refusal is in the sysop's log.
// A process must not lock the same file twice at once: the second lock
// would wait for the first forever.
class DataFileLock {
 public:
  explicit DataFileLock(const std::string& path);
  ~DataFileLock();
  DataFileLock(const DataFileLock&) = delete;
  DataFileLock& operator=(const DataFileLock&) = delete;

  // The change may be made: the lock is held, or no lock can be had here.
  bool Held() const { return handle_ >= 0 || unlocked_; }
  // No lock can be had on this folder's files: the change is unlocked.
  bool Unlocked() const { return unlocked_; }
  // The errno value of the failed lock; 0 when held.
  int Error() const { return error_; }

 private:
  int handle_ = -1;
  int error_ = 0;
  bool unlocked_ = false;
};

// Whether the files of the game folder can be locked, asked as a change
// takes its lock: the lock of path (a data file) is taken and let go at
// once, waiting while a node holds it. For the sysop's check and for tests.
// why is the system's message when the lock was not had.
enum class LockState {
  Lockable,    // taken
  Unlockable,  // none can be had here: changes are made unlocked
  Failed,      // refused (a planted link, an I/O error): changes are refused
};
LockState ProbeLock(const std::string& path, std::string& why);

// The system's message of the last file call of this thread that failed
// ("No space left on device"), for a caller to show or log.
std::string LastFileError();

// Replaces the file's contents atomically; false when it could not (the old
// file is then left as it was, no temporary file remains, and the failure
// is in the sysop's log, as are those of RenameFile and DeleteFile). A new file
// gets the usual permissions (0666 less the umask); an existing one keeps
// its own.
bool WriteFileAtomic(const std::string& path, const std::string& contents);
// The same without waiting for the disk (FileSystem::WriteFileAtomicUnsynced):
// for a file that only shows the moment and is mended by its next rewrite.
bool WriteFileAtomicUnsynced(const std::string& path, const std::string& contents);

// Flushes the folder's entries to the disk, so that the files renamed into
// it or removed from it stay so after a power cut: a change is made durable
// this way before the caller is told of it. A failure is logged (the change
// itself is made, and every reader sees it) and gives false.
bool SyncFolder(const std::string& folder);
// The folder of a path, with its "/".
std::string FolderOf(const std::string& path);

// True when anything exists under the name (a file, or a folder that a
// reader would then fail to read).
bool FileExists(const std::string& path);
// Removes the file; true when it is gone (also when it never existed).
bool DeleteFile(const std::string& path);
// Renames from over to (replacing it atomically); false when it could not.
bool RenameFile(const std::string& from, const std::string& to);
// RenameFile and DeleteFile for a caller that logs a failure itself, in
// words that say what the rename or removal was for: one line per failure.
bool RenameFileUnlogged(const std::string& from, const std::string& to);
bool DeleteFileUnlogged(const std::string& path);
// Makes a folder; true when it is there (also when it already was).
bool MakeFolder(const std::string& path);
// The names in a folder (no "." or ".."), sorted; false when it cannot be
// read.
bool ListFolder(const std::string& path, std::vector<std::string>& names);

// The whole file; false when it cannot be opened or read.
bool ReadFileText(const std::string& path, std::string& contents);
// The same, with info of the file read (FileSystem::ReadFileAndInfo).
bool ReadFileTextAndInfo(const std::string& path, std::string& contents, FileInfo& info);
// ReadFileText and SplitLines (doorkit/stringutils.h) in one.
bool ReadFileLines(const std::string& path, std::vector<std::string>& lines);
// True when something exists under the name but cannot be read: rewriting
// it from what could be read would throw away what it holds.
bool ExistsButUnreadable(const std::string& path);

// The whole file for a read-change-write: read once, under the file's lock,
// and the change made from exactly what was read. A file that does not exist
// reads as empty (existed false), so the change starts empty. Any other
// failure (an I/O error, a file cut short while read, a folder in its
// place) is false, with the file and the error in the sysop's log:
// rewriting it from what could be read would throw away what it holds, so
// the caller makes no change.
bool ReadForChange(const std::string& path, std::string& contents, bool& existed);
// The same, split into lines.
bool ReadLinesForChange(const std::string& path, std::vector<std::string>& lines, bool& existed);

// Reads a file's lines in order, as the data file readers need them.
class LineReader {
 public:
  explicit LineReader(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool Eof() const { return next_ >= lines_.size(); }
  // The next line, or "" past the end.
  std::string ReadLine() { return Eof() ? std::string() : lines_[next_++]; }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

// A number line of a data file: blanks or tabs, a decimal integer with an
// optional sign, then nothing or a blank and anything (ignored). A number
// beyond int32 is clamped. False when the line holds no such number.
bool ParseIntLine(std::string_view line, int32_t& value);
// A number line whose rest is ignored: blanks or tabs, a decimal integer
// with an optional sign, then anything at all ("12abc" reads as 12). A
// number beyond int32 is clamped. False when the line starts with no number.
bool ParseLeadingInt(std::string_view line, int32_t& value);
