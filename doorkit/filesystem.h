// The one interface through which the door layer and the game reach files,
// as doorkit/platform.h is for everything else. The real one is POSIX;
// tests install a fake that keeps files in memory and can fail or stop at
// any step (see tests/support/fake_files.h).
//
// Every call that can fail returns 0 or the errno value that says why;
// FileErrorText turns it into the system's message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/platform.h"

// No file the game reads is near this size: the largest real one, a
// rankings table of 20,000 ranked players, is about 1.5 MB. A larger file is
// damaged or planted, and reading it whole would hold a lock (and the
// memory) for as long as it took.
constexpr uint64_t kMaxReadBytes = uint64_t{8} << 20;

enum class FileKind { None, File, Folder, Other };

struct FileInfo {
  FileKind Kind = FileKind::None;
  uint64_t Size = 0;
  TDateTime Modified = 0;  // local time
  // Which file is under the name: its device and inode, and its
  // modification and status-change times to the nanosecond. Every atomic
  // write puts a new file (a new inode) under the name, so a rewrite shows
  // even when size and times are those of the file it replaced.
  uint64_t Device = 0;
  uint64_t Inode = 0;
  int64_t ModifiedNs = 0;
  int64_t ChangedNs = 0;
};

// True when a and b are the same file, unchanged: kind, size, device,
// inode and both times alike.
bool SameFile(const FileInfo& a, const FileInfo& b);

// A name as a health check sees it, links not followed: what is there and
// what this process's user may do with it.
struct FileCheckInfo {
  FileKind Kind = FileKind::None;  // a link is Other, whatever it points at
  std::string OtherKind;           // for Other: "a symbolic link", "a FIFO", ...
  uint64_t Size = 0;
  TDateTime Modified = 0;   // local time
  bool Writable = true;     // may be opened for writing
  bool Replaceable = true;  // a file may be renamed over it (its folder allows that)
};

// Anyone who may write to the game folder may put a link, a FIFO or a
// device where a file should be. ReadFile, Append and Lock open nothing but
// a regular file: a link at the name is an error (ELOOP), never followed; a
// FIFO or device is never waited on, and is an error (EINVAL); a folder is
// one too (EISDIR).
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The whole file. A folder is an error (EISDIR); so is a file larger than
  // kMaxReadBytes (EFBIG), which is not read at all, and a read that ends
  // before the file does (EIO).
  virtual int ReadFile(const std::string& path, std::string& contents) = 0;
  // ReadFile, and info of the file the bytes came from, as Identify gives
  // it. Never info of a file newer than the bytes: the real one asks the
  // open file itself; this default asks before reading.
  virtual int ReadFileAndInfo(const std::string& path, std::string& contents, FileInfo& info) {
    if (int err = Stat(path, info)) return err;
    return ReadFile(path, contents);
  }

  // Replaces the file's contents atomically: a temporary file
  // "<path>.tmp.XXXXXX" in the same folder is written, flushed to the disk
  // (fsync) and renamed over path. On failure the old file is left as it
  // was and the temporary file is removed. A new file gets 0666 less the
  // umask; an existing one keeps its permissions.
  virtual int WriteFileAtomic(const std::string& path, std::string_view contents) = 0;
  // The same without the flush to the disk: every reader still sees the old
  // contents or the new, but after the machine itself stops the file may be
  // empty. For a file that only shows the moment (who is online), whose
  // next rewrite mends it, and which is rewritten too often to wait for the
  // disk each time.
  virtual int WriteFileAtomicUnsynced(const std::string& path, std::string_view contents) {
    return WriteFileAtomic(path, contents);
  }

  // Gives path the permission bits of the file like, for a file written
  // under another name that is to be renamed over like: the file it
  // replaces keeps its permissions. Nothing (0) when like is no file: a new
  // file keeps the mode it was made with (0666 less the umask).
  virtual int CopyMode(const std::string& like, const std::string& path) = 0;
  // Flushes the folder's own entries to the disk (fsync on the folder): the
  // names renamed into it or removed from it survive a power cut.
  virtual int SyncFolder(const std::string& path) = 0;

  // Renames from over to, replacing it atomically.
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // Removes a file (not a folder). ENOENT when there is none.
  virtual int Remove(const std::string& path) = 0;

  // What is there under the name; Kind None (and ENOENT) when nothing is.
  virtual int Stat(const std::string& path, FileInfo& info) = 0;
  // Stat for telling files apart (SameFile): the real one leaves Modified
  // 0, as turning a time into local time costs more than the call itself.
  virtual int Identify(const std::string& path, FileInfo& info) { return Stat(path, info); }
  // The time a file changed now would be given, counted as
  // FileInfo::ModifiedNs counts: how long ago a file last changed, without
  // turning its time into local time. The real one reads the system's clock;
  // this default counts the platform's clock as a fake's file times do.
  virtual int64_t NowNs() { return static_cast<int64_t>(Env().Now() * 86400e9); }
  // The names in a folder (without "." and ".."), in no particular order.
  virtual int ListFolder(const std::string& path, std::vector<std::string>& names) = 0;
  // Makes one folder (0777 less the umask). EEXIST when something is there.
  virtual int MakeFolder(const std::string& path) = 0;

  // Appends bytes to the file, creating it when missing, in one write
  // (O_APPEND): appends of several processes never mix within one call.
  virtual int Append(const std::string& path, std::string_view bytes) = 0;

  // Takes an exclusive lock on the whole of lockPath (created when missing,
  // 0666 less the umask, and left in place), waiting while another holder
  // has it. The lock holds the same on a local disk and on NFS; two locks
  // of one process on the same file exclude each other too, so a process
  // that locks a file twice at once waits for ever. handle is for Unlock.
  // A lock file this user may not write (another user's) is locked through
  // a read-only descriptor where the file system allows that (a local disk
  // does; NFS does not: EBADF). LockImpossible tells the errors that say no
  // lock can be had at all.
  virtual int Lock(const std::string& lockPath, int& handle) = 0;
  virtual void Unlock(int handle) = 0;

  // The process's working directory, "" when it cannot be told.
  virtual std::string WorkingDirectory() = 0;

  // For the sysop's check (not the game's own path), so not pure: the
  // defaults answer from Stat and Lock.
  // What is under the name, the name itself if it is a link. ENOENT, with
  // Kind None, when nothing is.
  virtual int Inspect(const std::string& path, FileCheckInfo& info);
  // Takes and lets go the lock of lockPath (created when missing) without
  // waiting: 0 when this file system grants it or another holder has it
  // now, else why it refuses (ENOLCK, say). Opened as Lock opens it.
  virtual int TryLock(const std::string& lockPath);
};

// How Lock waits while another holder has the lock. Called after each
// refused attempt with the time of the first; it waits a while (keeping
// the session's checks going) and returns true to try again, or false to
// give up, and Lock then fails with ETIMEDOUT. Without one (nullptr, the
// start) Lock waits for as long as it takes.
using LockWait = bool (*)(const std::string& lockPath, TDateTime since);
void SetLockWait(LockWait wait);
LockWait CurrentLockWait();

// The file system in use: the real one unless a test has installed another.
FileSystem& Files();
// Installs f (not owned); nullptr goes back to the real file system.
void SetFiles(FileSystem* f);

// True when err, from Lock, says that no lock can be had on that file
// however long one waits: the lock file can be opened neither for writing
// nor for a lock (EACCES, EPERM, EROFS), the file system keeps no locks
// (ENOLCK, ENOSYS, EOPNOTSUPP), or grants none to a reader (EBADF, NFS).
bool LockImpossible(int err);

// The system's message for an errno value ("No space left on device").
std::string FileErrorText(int err);
