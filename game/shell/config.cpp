#include "game/shell/config.h"

#include "game/common/datafile.h"
#include "game/common/gamedir.h"
#include "game/common/sysoplog.h"
#include "game/common/textutil.h"

namespace {

// A value the game cannot work with (a negative games limit, games that
// expire at once or never) gives way to its default, and the sysop hears
// of it: the file reads as the sysop meant only up to that value.
void KeepInRange(int32_t& value, int32_t lowest, int32_t fallback, const char* what) {
  if (value >= lowest) return;
  SysopLog(std::string("qgs.cfg: ") + what + " " + std::to_string(value) +
               " is out of range; using " + std::to_string(fallback),
           "");
  value = fallback;
}

}  // namespace

TConfig ReadConfig() {
  TConfig config;
  std::string text;
  if (!ReadFileText(GetGameDir() + "qgs.cfg", text)) return config;
  TextLines lines(text);
  for (int n = 1; n <= 4 && !lines.Eof(); ++n) {
    const std::string line = TrimControl(std::string(lines.Next()));
    if (line.empty()) continue;
    switch (n) {
      case 1: config.SysopName = line; break;
      case 2: config.BBSName = line; break;
      case 3: config.MaxGames = StrToIntDef(line, 10); break;
      case 4: config.DaysUntilExpire = StrToIntDef(line, 7); break;
    }
  }
  const TConfig defaults;
  KeepInRange(config.MaxGames, 0, defaults.MaxGames, "the games limit");
  KeepInRange(config.DaysUntilExpire, 1, defaults.DaysUntilExpire, "the days until a game expires");
  return config;
}
