#include "game/common/sysoplog.h"

#include <syslog.h>

#include <set>

#include "doorkit/door.h"
#include "doorkit/filesystem.h"
#include "game/common/datafile.h"
#include "game/common/datetime.h"
#include "game/common/gamedir.h"
#include "game/common/globals.h"
#include "game/common/textutil.h"

namespace {

std::set<std::string> g_saidOnce;

// The alias the game knows the caller by, or the drop file's before the
// game has taken it over.
std::string CallerAlias() {
  return HoldAliasForWrite.empty() ? DoorDropInfo.Alias : HoldAliasForWrite;
}

}  // namespace

std::string SysopLogLine(const std::string& what, const std::string& systemMessage) {
  int year, month, day, hour, minute, second;
  TDateTime now = Now();
  DecodeDate(now, year, month, day);
  DecodeTime(now, hour, minute, second);
  std::string line = Format("%04d-%02d-%02d %02d:%02d:%02d node %d \"", year, month, day, hour,
                            minute, second, static_cast<int>(DoorDropInfo.Node));
  line += PrintableText(CallerAlias()) + "\": " + PrintableText(what);
  if (!systemMessage.empty()) line += ": " + PrintableText(systemMessage);
  return line;
}

void SysopLog(const std::string& what, const std::string& systemMessage) {
  const std::string log = GetGameDir() + "qgs.log";
  std::string line = SysopLogLine(what, systemMessage) + "\n";
  // Two nodes that find it full at once both rename: the second may move a
  // fresh log of a few lines over the full one just moved. The bound holds;
  // at worst one old log is lost.
  FileInfo info;
  if (Files().Stat(log, info) == 0 && info.Kind == FileKind::File && info.Size >= kSysopLogBytes) {
    Files().Rename(log, log + ".1");
  }
  // One write per line: O_APPEND places it whole at the end, whoever else
  // is appending at the same moment. The log's own failure is not logged.
  Files().Append(log, line);
}

void ReportUnwritableGameDir() {
  FileCheckInfo info;
  if (Files().Inspect(GetGameDir(), info) != 0 || info.Writable) return;
  const std::string what =
      "Cannot write the game folder " + GetGameDir() + ": no result, score or game can be kept";
  const std::string line = SysopLogLine(what, "") + "\n";
  if (Files().Append(GetGameDir() + "qgs.log", line) != 0) {
    syslog(LOG_WARNING, "qgs: %s", SysopLogLine(what, "").c_str());
  }
}

void SysopLogOnce(const std::string& key, const std::string& what,
                  const std::string& systemMessage) {
  if (g_saidOnce.insert(key).second) SysopLog(what, systemMessage);
}

void SysopLogReset() { g_saidOnce.clear(); }
