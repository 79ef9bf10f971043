#include "doorkit/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr double kUnixEpochDays = 25569.0;  // 1 January 1970 as a TDateTime

// Retries a system call interrupted by a signal.
template <typename Call>
auto Retry(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// errno after a failed call, never 0: a failure must never read as success.
int LastErrno() { return errno ? errno : EIO; }

int WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = Retry([&] { return write(fd, p, left); });
    if (n < 0) return LastErrno();
    if (n == 0) return EIO;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

// What a new data file's permissions would be had it been created in place.
mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

mode_t ModeFor(const std::string& path) {
  struct stat st {};
  // Not through a link: a planted one must not lend its target's mode.
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  return NewFileMode();
}

// Whether this user may put a file in path's place: its folder must be
// writable and searchable, and a sticky folder (as /tmp) lets only the
// owner of the file or of the folder replace it. st: the file there, if any.
bool FolderLets(const std::string& path, const struct stat* st) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return false;
  struct stat dir {};
  if (!st || stat(folder.c_str(), &dir) != 0 || !(dir.st_mode & S_ISVTX)) return true;
  const uid_t me = geteuid();
  return me == 0 || st->st_uid == me || dir.st_uid == me;
}

// Opens a file of the folder as nothing but a plain file. Anyone who may
// write to the folder may have put something else under the name: a link
// is not followed (ELOOP), a FIFO or device is not waited on (O_NONBLOCK)
// and is refused once open (EINVAL), as is a folder (EISDIR).
int OpenPlainFile(const std::string& path, int flags, int& fd, struct stat& st) {
  fd = Retry([&] { return open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666); });
  if (fd < 0) return LastErrno();
  int err = fstat(fd, &st) != 0    ? LastErrno()
            : S_ISDIR(st.st_mode)  ? EISDIR
            : !S_ISREG(st.st_mode) ? EINVAL
                                   : 0;
  if (err != 0) {
    close(fd);
    fd = -1;
  }
  return err;
}

// The whole of an open file of size bytes, unless that is more than
// kMaxReadBytes (EFBIG): such a file is not read at all, and one that grows
// past the bound while it is read is refused all the same. contents is left
// alone on any failure, and fewer bytes than size is a failure (EIO).
int ReadBounded(int fd, uint64_t size, std::string& contents) {
  if (size > kMaxReadBytes) return EFBIG;
  // Read straight into the text, with room for a byte more than the file
  // holds: a read that gives the size and stops short of that room has met
  // the end of a plain file, and no second read need say so (a listing
  // reads thousands of small files).
  std::string text(static_cast<size_t>(size) + 1, '\0');
  size_t got = 0;
  for (;;) {
    if (got == text.size()) {  // the file has grown since it was opened
      if (got > kMaxReadBytes) return EFBIG;
      text.resize(std::min<size_t>(text.size() * 2, kMaxReadBytes + 1));
    }
    ssize_t n = Retry([&] { return read(fd, text.data() + got, text.size() - got); });
    if (n < 0) return LastErrno();
    if (n == 0) break;
    got += static_cast<size_t>(n);
    if (got == size && got < text.size()) break;
  }
  if (got > kMaxReadBytes) return EFBIG;
  // A data file is replaced by a rename, never cut in place: fewer bytes
  // than it held when opened means a read that ended early, not a shorter
  // file, and a part must never be taken for the whole.
  if (got < size) return EIO;
  text.resize(got);
  contents = std::move(text);
  return 0;
}

// The lock file, opened as a plain file (a link planted in its place could
// otherwise make the door create or lock a file anywhere): for writing
// where this user may, else for reading (writable false), as a node of
// another user finds the lock files the first node made 0644.
int OpenLockFile(const std::string& path, int& fd, bool& writable) {
  struct stat st {};
  int err = OpenPlainFile(path, O_RDWR | O_CREAT, fd, st);
  writable = err == 0;
  if (err != EACCES && err != EPERM && err != EROFS) return err;
  const int readOnly = OpenPlainFile(path, O_RDONLY, fd, st);
  // No lock file, and none may be made: the first reason says why.
  return readOnly == ENOENT ? err : readOnly;
}

TDateTime LocalDateTime(const timespec& ts) {
  time_t secs = ts.tv_sec;
  tm local{};
  localtime_r(&secs, &local);
  double localSecs = static_cast<double>(secs + local.tm_gmtoff) + ts.tv_nsec / 1e9;
  return kUnixEpochDays + localSecs / 86400.0;
}

int64_t Nanoseconds(const timespec& ts) {
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

FileInfo InfoOf(const struct stat& st, bool ALocalTime = true) {
  FileInfo info;
  info.Kind = S_ISREG(st.st_mode)   ? FileKind::File
              : S_ISDIR(st.st_mode) ? FileKind::Folder
                                    : FileKind::Other;
  info.Size = static_cast<uint64_t>(st.st_size);
  if (ALocalTime) info.Modified = LocalDateTime(st.st_mtim);
  info.Device = static_cast<uint64_t>(st.st_dev);
  info.Inode = static_cast<uint64_t>(st.st_ino);
  info.ModifiedNs = Nanoseconds(st.st_mtim);
  info.ChangedNs = Nanoseconds(st.st_ctim);
  return info;
}

LockWait g_lockWait = nullptr;

// Takes the exclusive whole-file locks on fd (the byte-range lock when fd
// is writable, then the flock; see Lock): at once when they are free;
// otherwise with the installed LockWait between attempts, or, without one,
// waiting in the kernel for as long as it takes. 0 or the errno of the
// failure (ETIMEDOUT when the wait gave up).
int TakeWholeFileLock(int fd, const std::string& lockPath, bool writable) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // the whole file, however long
  const bool waitInKernel = !g_lockWait;
  // 0 when both are held, -1 when another holder has one, else the errno.
  auto attempt = [&]() -> int {
    if (writable &&
        Retry([&] { return fcntl(fd, waitInKernel ? F_OFD_SETLKW : F_OFD_SETLK, &fl); }) != 0) {
      return errno == EAGAIN || errno == EACCES ? -1 : LastErrno();
    }
    if (Retry([&] { return flock(fd, LOCK_EX | (waitInKernel ? 0 : LOCK_NB)); }) != 0) {
      return errno == EWOULDBLOCK ? -1 : LastErrno();
    }
    return 0;
  };
  const TDateTime since = Env().Now();
  for (;;) {
    const int result = attempt();
    if (result >= 0) return result;
    if (waitInKernel) return EAGAIN;  // not reached: the kernel waits
    if (!g_lockWait(lockPath, since)) return ETIMEDOUT;
  }
}

class PosixFileSystem final : public FileSystem {
 public:
  int ReadFile(const std::string& path, std::string& contents) override {
    return ReadWithInfo(path, contents, nullptr);
  }

  int ReadFileAndInfo(const std::string& path, std::string& contents, FileInfo& info) override {
    info = FileInfo{};
    return ReadWithInfo(path, contents, &info);
  }

  // The info, when asked for, is the open file's own: the one read.
  int ReadWithInfo(const std::string& path, std::string& contents, FileInfo* info) {
    int fd;
    struct stat st {};
    if (int err = OpenPlainFile(path, O_RDONLY, fd, st)) return err;
    if (info) *info = InfoOf(st, false);
    int err = ReadBounded(fd, static_cast<uint64_t>(st.st_size), contents);
    close(fd);
    return err;
  }

  int WriteFileAtomic(const std::string& path, std::string_view contents) override {
    return Replace(path, contents, true);
  }

  int WriteFileAtomicUnsynced(const std::string& path, std::string_view contents) override {
    return Replace(path, contents, false);
  }

  int Replace(const std::string& path, std::string_view contents, bool sync) {
    // mkstemp names the temporary file uniquely, so two nodes writing at the
    // same moment never share one.
    std::string tmpl = path + ".tmp.XXXXXX";
    int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return LastErrno();
    // fsync before the rename: after a crash the file is the old one or the
    // new one, never an empty one.
    int err = fchmod(fd, ModeFor(path)) == 0 ? 0 : LastErrno();
    if (err == 0) err = WriteAll(fd, contents);
    if (err == 0 && sync && fsync(fd) != 0) err = LastErrno();
    if (close(fd) != 0 && err == 0) err = LastErrno();
    if (err == 0 && rename(tmpl.c_str(), path.c_str()) != 0) err = LastErrno();
    if (err != 0) unlink(tmpl.c_str());
    return err;
  }

  int CopyMode(const std::string& like, const std::string& path) override {
    struct stat st {};
    if (lstat(like.c_str(), &st) != 0) return errno == ENOENT ? 0 : LastErrno();
    if (!S_ISREG(st.st_mode)) return 0;
    return chmod(path.c_str(), st.st_mode & 07777) == 0 ? 0 : LastErrno();
  }

  int SyncFolder(const std::string& path) override {
    const int fd = Retry([&] { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) return LastErrno();
    int err = fsync(fd) == 0 ? 0 : LastErrno();
    if (close(fd) != 0 && err == 0) err = LastErrno();
    return err;
  }

  int Rename(const std::string& from, const std::string& to) override {
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : LastErrno();
  }

  int Remove(const std::string& path) override {
    return unlink(path.c_str()) == 0 ? 0 : LastErrno();
  }

  int Stat(const std::string& path, FileInfo& info) override {
    struct stat st {};
    info = FileInfo{};
    if (stat(path.c_str(), &st) != 0) return LastErrno();
    info = InfoOf(st);
    return 0;
  }

  int Identify(const std::string& path, FileInfo& info) override {
    struct stat st {};
    info = FileInfo{};
    if (stat(path.c_str(), &st) != 0) return LastErrno();
    info = InfoOf(st, false);
    return 0;
  }

  int64_t NowNs() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
  }

  int ListFolder(const std::string& path, std::vector<std::string>& names) override {
    DIR* dir = opendir(path.c_str());
    if (!dir) return LastErrno();
    names.clear();
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
        names.emplace_back(entry->d_name);
      }
    }
    int err = errno;  // readdir leaves errno alone at the end, sets it on an error
    closedir(dir);
    return err;
  }

  int MakeFolder(const std::string& path) override {
    return mkdir(path.c_str(), 0777) == 0 ? 0 : LastErrno();
  }

  int Append(const std::string& path, std::string_view bytes) override {
    int fd;
    struct stat st {};
    if (int err = OpenPlainFile(path, O_WRONLY | O_APPEND | O_CREAT, fd, st)) return err;
    ssize_t n = Retry([&] { return write(fd, bytes.data(), bytes.size()); });
    int err = n < 0 ? LastErrno() : static_cast<size_t>(n) < bytes.size() ? EIO : 0;
    if (close(fd) != 0 && err == 0) err = LastErrno();
    return err;
  }

  int Lock(const std::string& lockPath, int& handle) override {
    handle = -1;
    int fd;
    bool writable;
    if (int err = OpenLockFile(lockPath, fd, writable)) return err;
    // An open-file-description lock: owned by this descriptor, not by the
    // process, so it excludes other opens in the same process as flock did,
    // and it is a POSIX lock, which NFS carries to the server. As an
    // exclusive byte-range lock it needs a descriptor open for writing.
    // And a flock, which a local disk grants on a read-only descriptor too:
    // the one lock that nodes allowed to write the lock file share with
    // nodes of another user that may only read it. NFS grants it only on a
    // writable descriptor (EBADF otherwise), where it is the same owner's
    // as the lock above, and so no second lock to wait for.
    if (const int err = TakeWholeFileLock(fd, lockPath, writable)) {
      close(fd);
      return err;
    }
    handle = fd;
    return 0;
  }

  void Unlock(int handle) override {
    if (handle >= 0) close(handle);  // closing the descriptor releases the lock
  }

  int Inspect(const std::string& path, FileCheckInfo& info) override {
    info = FileCheckInfo{};
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
      const int err = LastErrno();
      info.Replaceable = FolderLets(path, nullptr);
      return err;
    }
    info.Kind = S_ISREG(st.st_mode)   ? FileKind::File
                : S_ISDIR(st.st_mode) ? FileKind::Folder
                                      : FileKind::Other;
    info.OtherKind = S_ISLNK(st.st_mode)                          ? "a symbolic link"
                     : S_ISFIFO(st.st_mode)                       ? "a FIFO"
                     : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                     : S_ISSOCK(st.st_mode)                       ? "a socket"
                                                                  : "";
    info.Size = static_cast<uint64_t>(st.st_size);
    info.Modified = LocalDateTime(st.st_mtim);
    const int want = S_ISDIR(st.st_mode) ? W_OK | X_OK : W_OK;
    info.Writable = faccessat(AT_FDCWD, path.c_str(), want, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
    info.Replaceable = FolderLets(path, &st);
    return 0;
  }

  int TryLock(const std::string& lockPath) override {
    int fd;
    bool writable;
    if (int err = OpenLockFile(lockPath, fd, writable)) return err;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    int err = 0;
    if (writable && Retry([&] { return fcntl(fd, F_OFD_SETLK, &fl); }) != 0) err = LastErrno();
    if (err == 0 && Retry([&] { return flock(fd, LOCK_EX | LOCK_NB); }) != 0) err = LastErrno();
    // Held elsewhere: locks work here.
    if (err == EAGAIN || err == EWOULDBLOCK || (writable && err == EACCES)) err = 0;
    close(fd);
    return err;
  }

  std::string WorkingDirectory() override {
    std::string buf(4096, '\0');
    if (!getcwd(buf.data(), buf.size())) return {};
    buf.resize(std::strlen(buf.c_str()));
    return buf;
  }
};

PosixFileSystem& Real() {
  static PosixFileSystem real;
  return real;
}

FileSystem* g_files = nullptr;

}  // namespace

bool SameFile(const FileInfo& a, const FileInfo& b) {
  return a.Kind == b.Kind && a.Size == b.Size && a.Device == b.Device && a.Inode == b.Inode &&
         a.ModifiedNs == b.ModifiedNs && a.ChangedNs == b.ChangedNs;
}

int FileSystem::Inspect(const std::string& path, FileCheckInfo& info) {
  info = FileCheckInfo{};
  FileInfo plain;
  const int err = Stat(path, plain);
  info.Kind = plain.Kind;
  info.Size = plain.Size;
  info.Modified = plain.Modified;
  return err;
}

int FileSystem::TryLock(const std::string& lockPath) {
  int handle = -1;
  const int err = Lock(lockPath, handle);
  if (err == 0) Unlock(handle);
  return err;
}

void SetLockWait(LockWait wait) { g_lockWait = wait; }
LockWait CurrentLockWait() { return g_lockWait; }

FileSystem& Files() { return g_files ? *g_files : Real(); }
void SetFiles(FileSystem* f) { g_files = f; }

bool LockImpossible(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOLCK:
    case EBADF:
    case ENOSYS:
    case EOPNOTSUPP: return true;
    default: return false;
  }
}

std::string FileErrorText(int err) {
  char buf[256];
  // The GNU strerror_r returns the message, which may not be in buf.
  return strerror_r(err, buf, sizeof buf);
}
