/*
 * Tests the file layer returned by Files() on a real temporary folder, then the FakeFileSystem
 * used to inject faults and crashes. The real tests check that atomic writes replace whole files
 * and keep permissions, that failures return their errno and leave nothing behind, that reads have
 * a size bound, that links and FIFOs are refused, and that locks exclude other holders. The fake
 * tests check that Fail, FailAlways and DieAfterStep strike at chosen steps, that each mutation is
 * counted in steps and stepLog, and that NewProcess releases a dead process's locks. Each case
 * builds its own fake.
 */
#include "doorkit/filesystem.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "support/fake_files.h"
#include "support/fake_platform.h"
#include "support/lock_probe.h"

namespace fs = std::filesystem;

namespace {

// The real file system, on the fake platform's temporary folder.
class RealFilesTest : public ::testing::Test {
 protected:
  // Declared before files, so it is constructed first.
  FakePlatform fake;
  FileSystem& files = Files();
  // Concatenates with no separator added, so a name is taken relative to gameDir as it stands.
  std::string Path(const std::string& name) { return fake.gameDir + name; }
  // Sorted so tests can compare against literal vectors whatever order ListFolder returns; the
  // default empty folder lists gameDir itself.
  std::vector<std::string> Names(const std::string& folder = "") {
    std::vector<std::string> names;
    EXPECT_EQ(files.ListFolder(Path(folder), names), 0);
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(RealFilesTest, AtomicWriteReplacesWholeKeepsPermissionsAndLeavesNoTemporaryFile) {
  const std::string path = Path("a.dat");
  // The length is given because the literal holds a NUL; the 9 bytes with NUL and CRLF check that
  // the round trip is byte-exact.
  const std::string bytes("one\0two\r\n", 9);
  ASSERT_EQ(files.WriteFileAtomic(path, bytes), 0);
  std::string text;
  ASSERT_EQ(files.ReadFile(path, text), 0);
  EXPECT_EQ(text, bytes);
  struct stat st {};
  // umask can only be read by setting it, so it is set to 0 and restored at once; with a mask of
  // 022 the expected mode is 0644.
  const mode_t mask = umask(0);
  umask(mask);
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

  // A narrower mode set by hand must survive the next atomic write instead of being reset to the
  // umask default.
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  ASSERT_EQ(files.WriteFileAtomic(path, "new"), 0);
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Only a.dat is listed, so neither write left its temporary file behind.
  EXPECT_EQ(Names(), std::vector<std::string>{"a.dat"});
}

TEST_F(RealFilesTest, FailuresCarryTheirErrnoAndLeaveNothingBehind) {
  ASSERT_EQ(files.MakeFolder(Path("sub")), 0);
  std::string text = "untouched";
  std::vector<std::string> names;
  FileInfo info;
  // Starts at 7 so the test can see that a failed Lock resets it to -1.
  int handle = 7;
  EXPECT_EQ(files.WriteFileAtomic(Path("missing/a.dat"), "x"), ENOENT);
  EXPECT_EQ(files.WriteFileAtomic(Path("sub"), "x"), EISDIR);  // the rename fails
  EXPECT_EQ(files.ReadFile(Path("none"), text), ENOENT);
  EXPECT_EQ(files.ReadFile(Path("sub"), text), EISDIR);
  // Neither failed read changed the output string.
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(files.Remove(Path("none")), ENOENT);
  EXPECT_EQ(files.Rename(Path("none"), Path("b")), ENOENT);
  EXPECT_EQ(files.MakeFolder(Path("sub")), EEXIST);
  EXPECT_EQ(files.ListFolder(Path("none"), names), ENOENT);
  EXPECT_EQ(files.Stat(Path("none"), info), ENOENT);
  // A failed Stat still sets Kind to None.
  EXPECT_EQ(info.Kind, FileKind::None);
  EXPECT_EQ(files.Append(Path("sub"), "x"), EISDIR);
  EXPECT_EQ(files.Lock(Path("missing/a.lock"), handle), ENOENT);
  EXPECT_EQ(handle, -1);
  // The failed writes left no temporary file in the root or in sub.
  EXPECT_EQ(Names(), std::vector<std::string>{"sub"});
  EXPECT_EQ(Names("sub"), std::vector<std::string>{});
  EXPECT_EQ(FileErrorText(ENOSPC), "No space left on device");
}

TEST_F(RealFilesTest, StatListRenameRemoveAndAppend) {
  ASSERT_EQ(files.MakeFolder(Path("games")), 0);
  ASSERT_EQ(files.Append(Path("log"), "one\n"), 0);
  ASSERT_EQ(files.Append(Path("log"), "two\n"), 0);
  std::string text;
  ASSERT_EQ(files.ReadFile(Path("log"), text), 0);
  EXPECT_EQ(text, "one\ntwo\n");
  FileInfo info;
  ASSERT_EQ(files.Stat(Path("log"), info), 0);
  EXPECT_EQ(info.Kind, FileKind::File);
  // Two appends of four bytes each give 8.
  EXPECT_EQ(info.Size, 8u);
  // The time of the change in local time, as the clock gives it.
  const time_t secs = 1700000000;
  // Sets both access and modification times to secs.
  const timespec times[2] = {{secs, 0}, {secs, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Path("log").c_str(), times, 0), 0);
  ASSERT_EQ(files.Stat(Path("log"), info), 0);
  tm local{};
  localtime_r(&secs, &local);
  // Modified is a day count: seconds plus the local UTC offset, divided by 86400, plus 25569; with
  // an offset of 0 that is 25569 + 19675.9259 = 45244.9259. The tolerance of 1e-6 days is about
  // 0.09 seconds.
  EXPECT_NEAR(info.Modified, 25569.0 + (secs + local.tm_gmtoff) / 86400.0, 1e-6);
  ASSERT_EQ(files.Stat(Path("games"), info), 0);
  EXPECT_EQ(info.Kind, FileKind::Folder);

  ASSERT_EQ(files.Rename(Path("log"), Path("games/log")), 0);
  EXPECT_EQ(Names("games"), std::vector<std::string>{"log"});
  ASSERT_EQ(files.Remove(Path("games/log")), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"games"});
  // Remove refuses a folder with EISDIR instead of removing it.
  EXPECT_EQ(files.Remove(Path("games")), EISDIR);
}

TEST_F(RealFilesTest, AFileLargerThanTheBoundIsRefusedUnreadAndOneAtTheBoundIsRead) {
  const std::string path = Path("big.dat");
  ASSERT_EQ(files.WriteFileAtomic(path, "x"), 0);
  // Pads the file with zero bytes to one byte past the bound, so the refusal is based on its size.
  fs::resize_file(path, kMaxReadBytes + 1);
  std::string text = "untouched";
  EXPECT_EQ(files.ReadFile(path, text), EFBIG);
  EXPECT_EQ(text, "untouched");
  // A file exactly at the bound is still read in full.
  fs::resize_file(path, kMaxReadBytes);
  ASSERT_EQ(files.ReadFile(path, text), 0);
  EXPECT_EQ(text.size(), kMaxReadBytes);
}

// Anyone who may write to the folder can put these where a file should be.
TEST_F(RealFilesTest, ALinkFifoOrFolderIsNeitherFollowedNorWaitedOn) {
  const std::string outside = Path("outside.txt");
  ASSERT_EQ(files.WriteFileAtomic(outside, "secret"), 0);
  // A distinct mode lets the test see later whether the write that replaced the link copied the
  // target's mode.
  ASSERT_EQ(chmod(outside.c_str(), 0604), 0);
  ASSERT_EQ(symlink(outside.c_str(), Path("link").c_str()), 0);
  // A dangling link: a Lock that followed it while creating its file would make "created", which
  // is checked below.
  ASSERT_EQ(symlink(Path("created").c_str(), Path("dangling.lock").c_str()), 0);
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0666), 0);
  ASSERT_EQ(files.MakeFolder(Path("folder")), 0);

  std::string text = "untouched";
  EXPECT_EQ(files.ReadFile(Path("link"), text), ELOOP);
  // A FIFO is refused with EINVAL instead of blocking the read while it waits for a writer.
  EXPECT_EQ(files.ReadFile(Path("fifo"), text), EINVAL);
  EXPECT_EQ(files.ReadFile(Path("folder"), text), EISDIR);
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(files.Append(Path("link"), "alias ls='rm -rf ~'\n"), ELOOP);
  EXPECT_NE(files.Append(Path("fifo"), "line\n"), 0);  // no reader: ENXIO
  int handle = -1;
  EXPECT_EQ(files.Lock(Path("dangling.lock"), handle), ELOOP);
  EXPECT_EQ(files.Lock(Path("link"), handle), ELOOP);
  EXPECT_EQ(files.Lock(Path("fifo"), handle), EINVAL);
  EXPECT_EQ(handle, -1);
  EXPECT_FALSE(fs::exists(Path("created")));

  // A write replaces the link itself, with a mode of its own.
  ASSERT_EQ(files.WriteFileAtomic(Path("link"), "new"), 0);
  // The link is now a regular file, so the rename replaced the link itself and not its target.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Path("link"))));
  struct stat st {};
  ASSERT_EQ(stat(Path("link").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & 0777, 0604u);
  // The link's target keeps its contents and was never written through.
  ASSERT_EQ(files.ReadFile(outside, text), 0);
  EXPECT_EQ(text, "secret");
}

TEST_F(RealFilesTest, ALockExcludesEveryOtherHolderUntilUnlocked) {
  const std::string lockFile = Path("store.lock");
  int first = -1;
  ASSERT_EQ(files.Lock(lockFile, first), 0);
  EXPECT_TRUE(fs::is_regular_file(lockFile));
  // Even another open in the same process finds the lock taken.
  EXPECT_FALSE(LockFileIsFree(lockFile));  // another open in this process
  const pid_t child = fork();
  // The child exits with 0 only if it could not take the lock, so a status of 0 means it was
  // excluded.
  if (child == 0) _exit(LockFileIsFree(lockFile) ? 1 : 0);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(status, 0) << "another process took the lock";
  // A lock on one file leaves other lock files free.
  EXPECT_TRUE(LockFileIsFree(Path("other.lock")));
  files.Unlock(first);
  EXPECT_TRUE(LockFileIsFree(lockFile));
  int again = -1;
  // After Unlock the same file can be locked again.
  ASSERT_EQ(files.Lock(lockFile, again), 0);
  files.Unlock(again);
}

// ---- the fake ----

using Op = FakeFileSystem::Op;

TEST(FakeFiles, EachFailedStepOfAnAtomicWriteLeavesTheOldFileWhole) {
  struct Case {
    Op op;
    int err;
    int stepsTaken;  // each step up to the fault, and the temporary file's removal
  } const cases[] = {
      {Op::Write, ENOSPC, 0},
      {Op::Fsync, EIO, 2},
      {Op::Rename, EIO, 3},
  };
  // A fresh fake per case, so no fault or step count carries over.
  for (const Case& c : cases) {
    FakeFileSystem files;
    files.Put("/g/a.dat", "old");
    // With no count, the next call of that operation fails once.
    files.Fail(c.op, c.err);
    EXPECT_EQ(files.WriteFileAtomic("/g/a.dat", "new"), c.err);
    EXPECT_EQ(files.Get("/g/a.dat"), "old");
    EXPECT_EQ(files.FilePaths(), std::vector<std::string>{"/g/a.dat"});
    // The failed step is not counted, only the steps before it and the removal of the temporary
    // file: a Write fault gives 0, an Fsync fault gives write and removal for 2, and a Rename
    // fault gives write, fsync and removal for 3. The log's size is printed if the count differs.
    EXPECT_EQ(files.steps, c.stepsTaken) << files.stepLog.size();
    // The fault was for one call only.
    EXPECT_EQ(files.WriteFileAtomic("/g/a.dat", "new"), 0);
    EXPECT_EQ(files.Get("/g/a.dat"), "new");
  }
}

TEST(FakeFiles, TheNthCallFailsOnceOrEveryCallFails) {
  FakeFileSystem files;
  files.AddFolder("/g");
  // The count 2 makes only the second Unlink call fail: a is removed, the first try on b fails and
  // the retry succeeds.
  files.Fail(Op::Unlink, EIO, 2);
  files.Put("/g/a", "");
  files.Put("/g/b", "");
  EXPECT_EQ(files.Remove("/g/a"), 0);
  EXPECT_EQ(files.Remove("/g/b"), EIO);
  EXPECT_EQ(files.Remove("/g/b"), 0);
  // Fails every Lock call until ClearFaults.
  files.FailAlways(Op::Lock, ENOLCK);
  int handle = 0;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(files.Lock("/g/a.lock", handle), ENOLCK);
  EXPECT_EQ(handle, -1);
  EXPECT_TRUE(files.HeldLocks().empty());
  files.ClearFaults();
  EXPECT_EQ(files.Lock("/g/a.lock", handle), 0);
  EXPECT_EQ(files.HeldLocks(), std::vector<std::string>{"/g/a.lock"});
  int second = 0;
  // The doubled slash names the same file, so a second lock on it from this process throws
  // LockDeadlock instead of returning.
  EXPECT_THROW(files.Lock("/g//a.lock", second), LockDeadlock);
  files.Unlock(handle);
  EXPECT_TRUE(files.HeldLocks().empty());
}

// A death after each step of an atomic write in turn: the old file or the
// new one, a leftover temporary file as a real disk keeps it, the dead
// process's lock until a new process starts, and nothing done after death.
TEST(FakeFiles, AProcessDiesAfterTheChosenStepAndANewOneFindsTheDisk) {
  struct Case {
    int64_t step;
    std::string contents;
    size_t temps;
  } const cases[] = {{1, "old", 1}, {2, "old", 1}, {3, "new", 0}};
  // Dying after the write or the fsync leaves the old contents and one temporary file; after the
  // rename the new contents are in place and no temporary file remains.
  for (const Case& c : cases) {
    FakeFileSystem files;
    files.Put("/g/a.dat", "old");
    int handle = -1;
    ASSERT_EQ(files.Lock("/g/a.dat.lock", handle), 0);
    // WriteFileAtomic throws ProcessDied as soon as the chosen step is done.
    files.DieAfterStep(c.step);
    EXPECT_THROW(files.WriteFileAtomic("/g/a.dat", "new"), ProcessDied);
    EXPECT_TRUE(files.Dead());
    // After death every call fails with EIO and changes nothing, as the missing log shows below.
    EXPECT_EQ(files.Append("/g/log", "after death"), EIO);
    files.Unlock(handle);  // a destructor on the way out: not run by a dead process
    EXPECT_EQ(files.HeldLocks().size(), 1u);
    EXPECT_EQ(files.Get("/g/a.dat"), c.contents) << c.step;
    EXPECT_EQ(files.TempFiles().size(), c.temps) << c.step;
    EXPECT_FALSE(files.IsFile("/g/log"));

    // Only a new process releases the dead one's lock.
    files.NewProcess();
    EXPECT_TRUE(files.HeldLocks().empty());
    ASSERT_EQ(files.Lock("/g/a.dat.lock", handle), 0);
    // The leftover temporary file does not stop a later write.
    EXPECT_EQ(files.WriteFileAtomic("/g/a.dat", "newer"), 0);
    EXPECT_EQ(files.Get("/g/a.dat"), "newer");
  }
}

TEST(FakeFiles, EveryMutationIsACountedStep) {
  FakeFileSystem files;
  files.AddFolder("/g");
  // The trailing slash is not in the logged path.
  ASSERT_EQ(files.MakeFolder("/g/games/"), 0);
  ASSERT_EQ(files.WriteFileAtomic("/g/games/a.dat", "x"), 0);
  ASSERT_EQ(files.Rename("/g/games", "/g/old"), 0);
  ASSERT_EQ(files.Append("/g/log", "l\n"), 0);
  ASSERT_EQ(files.Remove("/g/old/a.dat"), 0);
  std::string text;
  std::vector<std::string> names;
  FileInfo info;
  int handle;
  files.ReadFile("/g/log", text);
  files.Stat("/g/log", info);
  files.Lock("/g/log.lock", handle);  // makes its file, as open(O_CREAT) does, but no step
  files.ListFolder("/g", names);
  // Reads, stats, locks and listings add nothing; the temporary file carries a numbered suffix.
  const std::vector<std::string> expected = {
      "mkdir /g/games",
      "write /g/games/a.dat.tmp.000001",
      "fsync /g/games/a.dat.tmp.000001",
      "rename /g/games/a.dat.tmp.000001 -> /g/games/a.dat",
      "rename /g/games -> /g/old",
      "append /g/log",
      "unlink /g/old/a.dat",
  };
  EXPECT_EQ(files.stepLog, expected);
  EXPECT_EQ(files.steps, 7);
  EXPECT_EQ(names, (std::vector<std::string>{"log", "log.lock", "old"}));
}

}  // namespace
