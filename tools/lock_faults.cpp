// LD_PRELOAD shim: the locks a node meets where the game folder does not
// give them freely, chosen by QGS_LOCK_FAULT:
//   readonly  opening a "*.lock" file for writing fails with EACCES, as for
//             a node of another user once the first node made the lock
//             files 0644 (even for root, who may write any file);
//   enolck    every lock (fcntl's F_SETLK, F_SETLKW and their OFD forms,
//             flock) fails with ENOLCK, as on a file system without locks.
// Loaded before tools/nfs_flock.cpp, readonly meets NFS, which grants no
// exclusive lock to a read-only descriptor.
//
// With QGS_LOCK_FAULT_LOG naming a file, every flock appends one line:
//   flock <rw|ro> <result> <errno name or ->
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool Mode(const char* mode) {
  const char* fault = std::getenv("QGS_LOCK_FAULT");
  return fault && std::strcmp(fault, mode) == 0;
}

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// A lock file opened for writing, refused in readonly mode.
bool Refused(const char* path, int flags) {
  if (!Mode("readonly") || (flags & O_ACCMODE) == O_RDONLY || !path) return false;
  const size_t n = std::strlen(path);
  return n >= 5 && std::strcmp(path + n - 5, ".lock") == 0;
}

int Fail(int err) {
  errno = err;
  return -1;
}

bool IsLockCommand(int cmd) {
  return cmd == F_SETLK || cmd == F_SETLKW || cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW;
}

void Log(int fd, int result, int err) {
  const char* path = std::getenv("QGS_LOCK_FAULT_LOG");
  if (!path || !*path) return;
  const int flags = fcntl(fd, F_GETFL);
  char line[96];
  const int n = std::snprintf(line, sizeof line, "flock %s %d %s\n",
                              (flags & O_ACCMODE) == O_RDONLY ? "ro" : "rw", result,
                              result == 0 ? "-" : strerrorname_np(err));
  const int log = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (log < 0) return;
  if (write(log, line, static_cast<size_t>(n)) < 0) {}
  close(log);
}

mode_t ModeArg(int flags, va_list ap) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(ap, mode_t) : 0;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  static auto real = Next<int (*)(const char*, int, ...)>("open");
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  return Refused(path, flags) ? Fail(EACCES) : real(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  static auto real = Next<int (*)(const char*, int, ...)>("open64");
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  return Refused(path, flags) ? Fail(EACCES) : real(path, flags, mode);
}

extern "C" int openat(int dir, const char* path, int flags, ...) {
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat");
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  return Refused(path, flags) ? Fail(EACCES) : real(dir, path, flags, mode);
}

extern "C" int openat64(int dir, const char* path, int flags, ...) {
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat64");
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  return Refused(path, flags) ? Fail(EACCES) : real(dir, path, flags, mode);
}

// The argument of fcntl is an int or a pointer; either passes as a pointer.
extern "C" int fcntl(int fd, int cmd, ...) {
  static auto real = Next<int (*)(int, int, ...)>("fcntl");
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return Mode("enolck") && IsLockCommand(cmd) ? Fail(ENOLCK) : real(fd, cmd, arg);
}

extern "C" int fcntl64(int fd, int cmd, ...) {
  static auto real = Next<int (*)(int, int, ...)>("fcntl64");
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return Mode("enolck") && IsLockCommand(cmd) ? Fail(ENOLCK) : real(fd, cmd, arg);
}

extern "C" int flock(int fd, int op) {
  static auto real = Next<int (*)(int, int)>("flock");
  const int result = Mode("enolck") ? Fail(ENOLCK) : real(fd, op);
  const int err = errno;
  if ((op & ~LOCK_NB) != LOCK_UN) Log(fd, result, err);
  errno = err;
  return result;
}
