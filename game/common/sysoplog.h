// The sysop's log, "qgs.log" in the game directory: one line for every
// failure that a caller is shown or that the program works around (a lock
// not taken, a write that failed, a damaged file skipped or set aside, a
// change left half done by a process that died and finished by another), so
// that a sysop can see a misconfigured share or a damaged file.
//
// A line reads
//   2026-12-11 14:05:09 node 3 "Bob": Could not save the game file: No space left on device
// (local date and time, node, alias, what failed, the system's message).
// The file is created only when there is something to say, and each line
// goes out as one append, so lines from several nodes never mix. Past
// kSysopLogBytes it is moved to "qgs.log.1" (replacing the one before) and
// starts again, so a fault that repeats all day cannot fill the disk.
#pragma once

#include <cstdint>
#include <string>

// Appends one line; systemMessage may be empty. A log that cannot be written
// is given up quietly: it is the report of a failure, not a data file.
void SysopLog(const std::string& what, const std::string& systemMessage);

// As SysopLog, but only the first time this session that key (a file's
// path, say) comes with a failure: for a state of the folder that every
// later call would meet again, such as a file that is not a plain file.
void SysopLogOnce(const std::string& key, const std::string& what,
                  const std::string& systemMessage);

// Forgets what SysopLogOnce has said (a new session, in tests).
void SysopLogReset();

inline constexpr uint64_t kSysopLogBytes = uint64_t{1} << 20;

// At start-up: a game folder this user cannot write keeps no result, score
// or game, so the sysop hears of it once a session, in qgs.log, or through
// the system log (syslog) when qgs.log cannot be written either.
void ReportUnwritableGameDir();

// The line SysopLog writes, without its line end.
std::string SysopLogLine(const std::string& what, const std::string& systemMessage);
