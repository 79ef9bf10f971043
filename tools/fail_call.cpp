// LD_PRELOAD shim: one chosen file fails as a failing disk or an NFS server
// in the middle of another node's rename would make it fail.
//   QGS_FAIL_READ=<name>    the file of that name (its last path part) fails
//                           its first read() after the Nth open, N from
//   QGS_FAIL_READ_NTH=<n>   (default 1), once;
//   QGS_FAIL_RENAME=<name>  every rename from a file of that name fails;
//   QGS_FAIL_ERRNO=<e>      with this errno (default EIO).
// Unset, nothing fails.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

int g_opens = 0;
int g_failingFd = -1;

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

int FailErrno() {
  const char* text = Env("QGS_FAIL_ERRNO");
  return text ? static_cast<int>(std::strtol(text, nullptr, 10)) : EIO;
}

bool Named(const char* path, const char* variable) {
  const char* name = Env(variable);
  if (!name || !path) return false;
  const char* slash = std::strrchr(path, '/');
  return std::strcmp(slash ? slash + 1 : path, name) == 0;
}

// After each open: the Nth open of the named file for reading is marked.
int Opened(int fd, const char* path, int flags) {
  if (fd >= 0 && (flags & O_ACCMODE) == O_RDONLY && Named(path, "QGS_FAIL_READ")) {
    const char* nth = Env("QGS_FAIL_READ_NTH");
    if (++g_opens == (nth ? std::atoi(nth) : 1)) g_failingFd = fd;
  }
  return fd;
}

// The mode argument is there only with O_CREAT or O_TMPFILE; O_TMPFILE's bits
// include O_DIRECTORY's, so it is tested whole, or every folder opened would
// read an argument its caller never passed.
mode_t ModeArg(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE
             ? static_cast<mode_t>(va_arg(args, int))
             : 0;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  static auto real = Next<int (*)(const char*, int, ...)>("open");
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArg(flags, args);
  va_end(args);
  return Opened(real(path, flags, mode), path, flags);
}

extern "C" int open64(const char* path, int flags, ...) {
  static auto real = Next<int (*)(const char*, int, ...)>("open64");
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArg(flags, args);
  va_end(args);
  return Opened(real(path, flags, mode), path, flags);
}

extern "C" int openat(int dir, const char* path, int flags, ...) {
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat");
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArg(flags, args);
  va_end(args);
  return Opened(real(dir, path, flags, mode), path, flags);
}

extern "C" ssize_t read(int fd, void* buf, size_t count) {
  static auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
  if (fd >= 0 && fd == g_failingFd) {
    g_failingFd = -1;
    errno = FailErrno();
    return -1;
  }
  return real(fd, buf, count);
}

extern "C" int close(int fd) {
  static auto real = Next<int (*)(int)>("close");
  if (fd == g_failingFd) g_failingFd = -1;
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  if (Named(from, "QGS_FAIL_RENAME")) {
    errno = FailErrno();
    return -1;
  }
  return real(from, to);
}
