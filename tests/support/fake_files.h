// An in-memory file system for tests: files and folders in a map, with
// faults on call and a process that can die at any mutating step.
//
//   FakeFileSystem files;                 // installed until it goes
//   files.AddFolder(env.gameDir);
//   files.Fail(FakeFileSystem::Op::Rename, ENOSPC);     // the next rename
//   files.Fail(FakeFileSystem::Op::Read, EIO, 2);       // the 2nd read from now
//   files.FailAlways(FakeFileSystem::Op::Read, ESTALE);  // every read
//   files.DieAfterStep(3);                // the 3rd mutating step is the last
//   try { ... } catch (const ProcessDied&) {}
//   files.NewProcess();                   // the dead one's locks are gone
//
// Mutating steps, each counted in steps and described in stepLog: the
// write of an atomic write's temporary file, its fsync, its rename (and the
// removal of the temporary file after a failure), every rename, removal,
// folder made and append. A death comes right after the step has taken
// effect, so a temporary file written before it stays on the disk, as on a
// real one. Once dead, every call fails with EIO and changes nothing until
// NewProcess().
//
// Locks exclude each other as the real ones do; as one thread cannot wait
// for itself, a lock taken while already held throws LockDeadlock.
// Single-threaded: one test drives one process at a time.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "doorkit/filesystem.h"

// Thrown at the step a test chose: the process is dead from here on.
struct ProcessDied {
  int64_t step;
};

struct LockDeadlock : std::logic_error {
  explicit LockDeadlock(const std::string& path)
      : std::logic_error("lock taken while already held (would wait for ever): " + path) {}
};

class FakeFileSystem : public FileSystem {
 public:
  enum class Op { Write, Fsync, Rename, Unlink, Lock, Mkdir, Append, Read, List, SyncFolder };

  // Installs itself with SetFiles; the destructor puts the real one back.
  FakeFileSystem();
  ~FakeFileSystem() override;
  FakeFileSystem(const FakeFileSystem&) = delete;
  FakeFileSystem& operator=(const FakeFileSystem&) = delete;

  // ---- the disk (none of these counts as a step or meets a fault) ----
  // A folder and every folder above it.
  void AddFolder(const std::string& path);
  // A file with its folders.
  void Put(const std::string& path, const std::string& contents);
  bool IsFile(const std::string& path) const;
  bool IsFolder(const std::string& path) const;
  // The file's contents; throws std::out_of_range when there is no file.
  std::string Get(const std::string& path) const;
  // The file's contents, or none when there is no file.
  std::string GetOr(const std::string& path, const std::string& none = "") const;
  // Every file's path (not folders), sorted, optionally under a folder.
  std::vector<std::string> FilePaths(const std::string& under = "/") const;
  // Files named like an atomic write's temporary file ("<name>.tmp.XXXXXX").
  std::vector<std::string> TempFiles() const;
  // A file's permission bits, as a new file gets them (0666 less umask), a
  // replaced one keeps them and CopyMode copies them.
  unsigned Mode(const std::string& path) const;
  void SetMode(const std::string& path, unsigned mode);
  unsigned umaskBits = 022;
  // Sets a file's modification time (its inode stays; its folder is left
  // as it was).
  void Touch(const std::string& path, TDateTime when);
  // Something other than a plain file, as anyone who may write to the
  // folder could put one: a symbolic link (to a file outside, say; Stat
  // sees a file, as stat(2) does through the link) or a FIFO (Stat sees
  // FileKind::Other). Read, Append and Lock of it fail as the real ones do
  // (ELOOP, EINVAL) and leave it as it was; a rename over it or a removal
  // replaces it as any file. Get gives "".
  enum class Planted { Link, Fifo };
  void Plant(const std::string& path, Planted what);
  bool IsPlanted(const std::string& path) const;

  // ---- faults ----
  // The nth call of op from now fails with err, without effect (once).
  void Fail(Op op, int err, int nth = 1);
  // Every call of op from now fails with err.
  void FailAlways(Op op, int err);
  // Every call of op on this path (a rename's source, a lock's lock file)
  // from now fails with err.
  void FailAlwaysOn(Op op, const std::string& path, int err);
  void ClearFaults();
  // The process dies right after mutating step n (counted from the start;
  // 0: never).
  void DieAfterStep(int64_t n) { dieAfter_ = n; }
  bool Dead() const { return dead_; }
  // A fresh process on the same disk: the dead one's locks are released,
  // the faults and the death are cleared; steps go on counting.
  void NewProcess();

  int64_t steps = 0;                 // mutating steps so far
  std::vector<std::string> stepLog;  // "write <path>", "rename <from> -> <to>", ...
  std::map<Op, int> calls;           // calls of each kind so far
  std::vector<std::string> readLog;  // the path of every read, failed or not
  // Every folder flushed (SyncFolder), with the mutating steps made before.
  std::vector<std::pair<int64_t, std::string>> folderSyncs;
  std::string workingDirectory = "/";

  // ---- what Inspect shows beyond the map (the sysop's check) ----
  // A planted link or FIFO shows as one. MarkOther makes any name (a
  // folder's, say) show as a link, FIFO or device (kind: "a device", ...),
  // whatever the map holds under it; it is listed in its folder.
  void MarkOther(const std::string& path, const std::string& kind);
  // This user may not open the file for writing; may not replace it.
  void MarkNotWritable(const std::string& path);
  void MarkNotReplaceable(const std::string& path);

  // ---- locks ----
  // The lock files held now, sorted.
  std::vector<std::string> HeldLocks() const;
  // Another node holds the lock until `until` (the platform's clock): a
  // Lock meanwhile waits through the installed LockWait, and fails with
  // ETIMEDOUT when that gives up (without one it would wait for ever, and
  // throws LockDeadlock).
  void HeldByAnotherNode(const std::string& lockPath, TDateTime until);
  // Every lock taken and let go, in order: "lock <path>", "unlock <path>".
  std::vector<std::string> lockLog;

  // ---- FileSystem ----
  int ReadFile(const std::string& path, std::string& contents) override;
  int WriteFileAtomic(const std::string& path, std::string_view contents) override;
  // The same steps less the fsync.
  int WriteFileAtomicUnsynced(const std::string& path, std::string_view contents) override;
  int CopyMode(const std::string& like, const std::string& path) override;
  int SyncFolder(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& path) override;
  int Stat(const std::string& path, FileInfo& info) override;
  int ListFolder(const std::string& path, std::vector<std::string>& names) override;
  int MakeFolder(const std::string& path) override;
  int Append(const std::string& path, std::string_view bytes) override;
  int Lock(const std::string& lockPath, int& handle) override;
  void Unlock(int handle) override;
  std::string WorkingDirectory() override { return workingDirectory; }
  int Inspect(const std::string& path, FileCheckInfo& info) override;

  // A path made absolute and plain: no "//", no "/./", no trailing "/".
  std::string Normal(const std::string& path) const;

 private:
  // Inode numbers are never given twice in a test program, so no file of
  // one fake passes for a file of another.
  static uint64_t NewInode();
  struct Node {
    bool folder = false;
    std::string data;
    TDateTime modified = 0;
    bool link = false, fifo = false;  // planted
    unsigned mode = 0644;
    uint64_t inode = NewInode();  // a new one for every file made or put
  };
  struct Fault {
    Op op;
    int err;
    int countdown;     // 0: always
    std::string path;  // normal; "": any
  };

  // The errno the call of op must fail with (0: none); counts the call.
  int Check(Op op, const std::string& path = "");
  // Records a mutating step; dies when it is the chosen one.
  void Step(const std::string& what);
  // 0 for a plain file; the errno of opening anything else planted there.
  static int PlainOr(const Node& n);
  // 0 when path's folder exists, else the errno a real call would give.
  int ParentOk(const std::string& path) const;
  const Node* Find(const std::string& path) const;
  static std::string Parent(const std::string& path);
  // A name in the folder of normal was made, replaced or removed: the
  // folder's modification time moves to now, as a real folder's does.
  void EntriesChanged(const std::string& normal);
  TDateTime Clock() const;
  int Replace(const std::string& path, std::string_view contents, bool sync);

  std::map<std::string, Node> nodes_;  // by normal path; "/" is always there
  std::vector<Fault> faults_;
  std::map<std::string, FileCheckInfo> marks_;    // by normal path: Inspect's answer
  std::map<int, std::string> locks_;              // handle -> lock file
  std::map<std::string, TDateTime> othersLocks_;  // lock file -> held until
  int nextHandle_ = 1;
  unsigned tempSerial_ = 0;
  int64_t dieAfter_ = 0;
  bool dead_ = false;
};
