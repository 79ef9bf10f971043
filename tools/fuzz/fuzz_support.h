// Shared ground for the fuzz targets: each target includes this once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "doorkit/filesystem.h"
#include "support/fake_files.h"
#include "support/game_state.h"

namespace fuzz {

inline std::string Bytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// One run's world: the fake platform (the game's program-wide state as at
// start-up, put back again when the run ends), and a game directory that only the
// in-memory file system holds. Nothing a run does reaches the disk, so a run
// costs no system call for its files (a real folder, its fsyncs and its
// removal cost more than most inputs' own work), and runs cannot leave
// anything behind.
struct World {
  GamePlatform fake{"/qgs/"};
  FakeFileSystem files;
  World() { files.AddFolder(fake.gameDir); }
};

// Puts a file on the in-memory disk as it is, outside the program's steps.
inline void Put(const std::string& path, const std::string& contents) {
  auto* files = dynamic_cast<FakeFileSystem*>(&Files());
  if (!files) {
    std::fprintf(stderr, "no in-memory file system installed\n");
    std::abort();
  }
  files->Put(path, contents);
}

// The file's contents, "" when there is none.
inline std::string Get(const std::string& path) {
  std::string contents;
  return Files().ReadFile(path, contents) == 0 ? contents : std::string();
}

inline bool IsFile(const std::string& path) {
  FileInfo info;
  return Files().Stat(path, info) == 0 && info.Kind == FileKind::File;
}

// A broken invariant: say which, and stop the run as a crash.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

inline void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

// True when every control byte in what the door layer sent belongs to
// something the door layer itself makes: CR, LF and backspace, CSI
// sequences (ESC "[" digits and ";" and one final letter) and ANSI music
// frames (ESC "[M" ... byte 14, whose body must hold no control byte
// either). Texts read from files end up in these screens; none may send
// the caller's terminal a control code of its own.
inline bool OnlyOwnControls(const std::string& out) {
  auto control = [](unsigned char b) { return b < 32 || b == 127; };
  size_t i = 0;
  while (i < out.size()) {
    const unsigned char b = static_cast<unsigned char>(out[i]);
    if (b == '\r' || b == '\n' || b == '\b') {
      ++i;
    } else if (b == 27) {
      if (i + 1 >= out.size() || out[i + 1] != '[') return false;
      if (i + 2 < out.size() && out[i + 2] == 'M') {  // music
        size_t end = out.find('\x0e', i + 3);
        if (end == std::string::npos) return false;
        for (size_t j = i + 3; j < end; ++j) {
          if (control(static_cast<unsigned char>(out[j]))) return false;
        }
        i = end + 1;
        continue;
      }
      size_t j = i + 2;
      while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
      if (j >= out.size() ||
          !((out[j] >= 'A' && out[j] <= 'Z') || (out[j] >= 'a' && out[j] <= 'z'))) {
        return false;
      }
      i = j + 1;
    } else if (control(b)) {
      return false;
    } else {
      ++i;
    }
  }
  return true;
}

}  // namespace fuzz
