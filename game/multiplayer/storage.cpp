#include "game/multiplayer/storage.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "game/common/commit.h"
#include "game/common/datafile.h"
#include "game/common/datetime.h"
#include "game/kingdom/player.h"
#include "game/multiplayer/rankings.h"
#include "game/common/gamedir.h"
#include "game/common/globals.h"

namespace {

// How long a finished game stays in "completed" and holds its number.
constexpr int64_t kKeepCompletedMs = 7 * kMsPerDay;
// A game file counts as the GameID's 14-digit stamp and a number 0..999.
constexpr size_t kStampLength = 14;

std::string GamesDir() { return GetGameDir() + "games/"; }

// The store lock (see the header).
class StoreLock {
 public:
  StoreLock() : lock_(GamesDir() + "store") {
    if (lock_.Held()) FinishLeftoverChange();
  }
  bool Held() const { return lock_.Held(); }

 private:
  DataFileLock lock_;
};

bool IsDatName(const char* name) {
  const size_t n = std::char_traits<char>::length(name);
  return n >= 4 && std::char_traits<char>::compare(name + n - 4, ".dat", 4) == 0;
}

bool IsCallers(const TPvPGameState& s) {
  return s.Player1Alias == HoldAliasForWrite || s.Player2Alias == HoldAliasForWrite;
}

bool IsActive(const TPvPGameState& s) {
  return s.Status == gsWaitingForPlayers || s.Status == gsInProgress;
}

// Every active game's state that keep() accepts, in directory order.
template <typename Keep>
TGameList ScanActive(Keep keep) {
  TGameList games;
  const std::string dir = GetActiveGamesDir();
  for (const std::string& name : ListGameFiles(dir)) {
    std::unique_ptr<TPvPGameState> state = LoadGameState(dir + name);
    if (keep(*state)) games.push_back({name, std::move(state)});
  }
  return games;
}

// The lowest number from 1 up that is not among used.
int32_t LowestFree(std::vector<int32_t>& used) {
  std::sort(used.begin(), used.end());
  int64_t next = 1;
  for (int32_t n : used) {
    if (n > next) break;
    if (n == next) ++next;
  }
  return static_cast<int32_t>(std::min<int64_t>(next, INT32_MAX));
}

bool IsFinished(TGameStatus AStatus) { return AStatus == gsCompleted || AStatus == gsAbandoned; }

// The player due to move forfeits: the other one wins.
std::string ForfeitWinnerAlias(const TPvPGameState& AState) {
  return AState.CurrentTurnAlias == AState.Player1Alias ? AState.Player2Alias : AState.Player1Alias;
}

void Forfeit(TPvPGameState& AState) {
  AState.Status = gsCompleted;
  const bool player2Won = AState.CurrentTurnAlias == AState.Player1Alias;
  const std::string& name = player2Won ? AState.Player2DisplayName : AState.Player1DisplayName;
  AState.Winner = name.empty() ? ForfeitWinnerAlias(AState) : name;
}

TRankedSide Side(const std::string& AAlias, const TPlayer& APlayer) {
  return {AAlias, APlayer.Name, APlayer.Score};
}

// Moves a game from "active" to "completed" with its final state and, when
// ARank, credits it in both rankings tables: one TFileChange, so the game
// is in exactly one folder and credited once whenever the process stops.
// False, with nothing changed, when it cannot be done.
bool MoveToCompleted(const std::string& AFileName, const TPvPGameState& AState, bool ARank,
                     const TRankedSide& APlayer1, const TRankedSide& APlayer2, bool APlayer1Won) {
  TFileChange change;
  change.Put(GetCompletedGamesDir() + AFileName, AState.ToText());
  change.Remove(GetActiveGamesDir() + AFileName);
  if (!ARank) return change.Commit();
  TRankingsLock lock;
  if (!lock.Held()) return false;
  return RankGameInto(change, APlayer1, APlayer2, APlayer1Won, AState.MonthNumber) &&
         change.Commit();
}

// A stale game closed: abandoned, or forfeited and ranked.
bool CloseGame(const std::string& AFileName, const TPvPGameState& AState, bool AForfeit) {
  if (!AForfeit) return MoveToCompleted(AFileName, AState, false, {}, {}, false);
  // The kingdoms are made as the rankings always made them, draws and all,
  // so that later draws fall as they did.
  std::unique_ptr<TPlayer> one =
      TPlayer::Create(AState.Player1Title, AState.Player1DisplayName, true);
  std::unique_ptr<TPlayer> two =
      TPlayer::Create(AState.Player2Title, AState.Player2DisplayName, false);
  AState.LoadStateToPlayer(*one, 1);
  AState.LoadStateToPlayer(*two, 2);
  return MoveToCompleted(AFileName, AState, true, Side(AState.Player1Alias, *one),
                         Side(AState.Player2Alias, *two),
                         ForfeitWinnerAlias(AState) == AState.Player1Alias);
}

bool IsGameFileName(const std::string& AName) { return IsDatName(AName.c_str()); }

// A file or folder last changed this long before it was looked at is taken
// as it was for good: any later change gives it a later time. One changed
// closer to the look is looked at again next time (a file system clock may
// tick as coarsely as two seconds).
constexpr int64_t kSettledNs = int64_t{3} * 1000000000;

bool Settled(const FileInfo& AInfo, int64_t ANowNs) {
  return ANowNs - AInfo.ModifiedNs >= kSettledNs;
}

// A game file the last listing read and kept: settled when read, so its
// summary holds while its identity does.
struct KnownGame {
  FileInfo Identity;
  std::shared_ptr<const TGameFile> File;  // null: nothing kept
};

// A folder as the last listing found it. Every change of a game file puts
// a new file in the folder (a temporary one, renamed into place), and so
// changes the folder's own identity: while that stays as it was, and had
// settled when it was taken, the folder holds the same files as then, and
// neither the folder nor the files kept need be asked again.
struct KnownFolder {
  FileInfo Identity;                                      // taken before the folder was listed
  bool Settled = false;                                   // Identity can be trusted (see above)
  std::shared_ptr<const std::vector<std::string>> Games;  // the game files, sorted
  std::vector<uint32_t> Order;                            // their places in *Games, as listed
  std::vector<std::string> Others;                        // the other names, as listed
  std::vector<KnownGame> Known;                           // by place in *Games
};
std::unordered_map<std::string, KnownFolder> g_folders;

// The kept games of ALast placed as the same names are in AGames (both
// sorted).
std::vector<KnownGame> Align(const std::vector<std::string>& AGames, KnownFolder& ALast) {
  std::vector<KnownGame> aligned(AGames.size());
  if (!ALast.Games) return aligned;
  const std::vector<std::string>& old = *ALast.Games;
  size_t j = 0;
  for (size_t i = 0; i < AGames.size() && j < old.size(); ++i) {
    while (j < old.size() && old[j] < AGames[i]) ++j;
    if (j < old.size() && old[j] == AGames[i] && j < ALast.Known.size()) {
      aligned[i] = std::move(ALast.Known[j]);
    }
  }
  return aligned;
}

// The places of ANames in bytewise order of the names. Game file names
// share a long start ("game_" and a date), so comparing whole names spends
// most of its time on bytes that are all alike: the names are ordered by the
// eight bytes after the start they all share, as one number, and only names
// alike in those too are compared whole.
std::vector<uint32_t> SortedOrder(const std::vector<std::string>& ANames) {
  size_t shared = ANames.empty() ? 0 : ANames[0].size();
  for (const std::string& name : ANames) {
    shared = std::min(shared, name.size());
    while (shared > 0 && name.compare(0, shared, ANames[0], 0, shared) != 0) --shared;
  }
  struct Keyed {
    uint64_t Key;
    uint32_t Place;
  };
  std::vector<Keyed> keyed(ANames.size());
  for (uint32_t i = 0; i < keyed.size(); ++i) {
    const std::string& name = ANames[i];
    uint64_t key = 0;
    // Big-endian, a missing byte as 0: ordered as the bytes are
    // (unsigned), a name that ends first before a longer one it starts.
    for (size_t b = 0; b < 8; ++b) {
      const size_t at = shared + b;
      key = key << 8 | (at < name.size() ? static_cast<unsigned char>(name[at]) : 0u);
    }
    keyed[i] = {key, i};
  }
  // By the key, a byte at a time from the last (stable, so the order of
  // the later bytes holds); a byte alike in every name costs no pass.
  std::vector<Keyed> moved(keyed.size());
  for (int shift = 0; shift < 64; shift += 8) {
    size_t starts[257] = {};
    for (const Keyed& k : keyed) ++starts[((k.Key >> shift) & 0xff) + 1];
    if (std::find(std::begin(starts), std::end(starts), keyed.size()) != std::end(starts)) continue;
    for (size_t b = 1; b < 257; ++b) starts[b] += starts[b - 1];
    for (const Keyed& k : keyed) moved[starts[(k.Key >> shift) & 0xff]++] = k;
    keyed.swap(moved);
  }
  // Names alike in the key too, by the whole name.
  for (size_t first = 0; first < keyed.size();) {
    size_t last = first + 1;
    while (last < keyed.size() && keyed[last].Key == keyed[first].Key) ++last;
    if (last - first > 1) {
      std::sort(
          keyed.begin() + first, keyed.begin() + last,
          [&ANames](const Keyed& a, const Keyed& b) { return ANames[a.Place] < ANames[b.Place]; });
    }
    first = last;
  }
  std::vector<uint32_t> order(keyed.size());
  for (size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].Place;
  return order;
}

// One listing of one folder's game files (see TGameBriefs); what it found
// is kept for the next listing when it goes. With the store lock held
// (ARemoveStaleTemps), the stale temporary files of game files that killed
// writers left are removed on the way, from the same listing.
class FolderReader {
 public:
  FolderReader(std::string ADir, bool ARemoveStaleTemps)
      : dir_(std::move(ADir)), path_(dir_), nowNs_(Files().NowNs()), year_(YearOf(Now())) {
    KnownFolder& last = g_folders[dir_];
    FileInfo identity;
    const bool identified =
        Files().Identify(dir_, identity) == 0 && identity.Kind == FileKind::Folder;
    unchanged_ = identified && last.Settled && last.Games && SameFile(identity, last.Identity);
    if (unchanged_) {
      folder_ = std::move(last);
    } else {
      List(last);
      folder_.Identity = identity;
      folder_.Settled = identified && Settled(identity, nowNs_);
    }
    if (ARemoveStaleTemps) RemoveStaleTempFilesAmong(dir_, folder_.Others, IsGameFileName);
    folder_.Known.resize(folder_.Games->size());
  }
  ~FolderReader() { g_folders[dir_] = std::move(folder_); }
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;

  const std::string& Dir() const { return dir_; }
  // The game files, sorted by name.
  const std::vector<std::string>& Games() const { return *folder_.Games; }

  // The Ith game, with the draw its place makes.
  TGameBrief Read(size_t I) {
    TGameBrief game;
    game.FileName = Games()[I];
    game.Draw = TPvPGameState::FileDraw();
    KnownGame& known = folder_.Known[I];
    path_.resize(dir_.size());
    path_ += game.FileName;
    if (known.File && (unchanged_ || Unchanged(known.Identity))) {
      game.File = known.File;
      return game;
    }
    known.File.reset();
    auto file = std::make_shared<TGameFile>();
    if (!ReadFileTextAndInfo(path_, file->Text, known.Identity)) return game;
    file->Summary = TGameSummary::OfText(&file->Text, year_);
    game.File = std::move(file);
    if (known.Identity.Kind == FileKind::File && Settled(known.Identity, nowNs_)) {
      known.File = game.File;
    }
    return game;
  }

 private:
  // A folder that lists the same names in the same order as last time
  // holds the same game files: they are not sorted again (with thousands of
  // games, sorting their names costs more than listing them).
  void List(KnownFolder& ALast) {
    std::vector<std::string> names;
    if (Files().ListFolder(dir_, names) != 0) names.clear();
    std::vector<std::string> games;
    games.reserve(names.size());
    for (std::string& name : names) {
      (IsGameFileName(name) ? games : folder_.Others).push_back(std::move(name));
    }
    if (ALast.Games && SameListing(games, ALast)) {
      folder_.Games = std::move(ALast.Games);
      folder_.Order = std::move(ALast.Order);
      folder_.Known = std::move(ALast.Known);
      return;
    }
    const std::vector<uint32_t> byName = SortedOrder(games);
    auto sorted = std::make_shared<std::vector<std::string>>();
    sorted->reserve(games.size());
    folder_.Order.resize(games.size());
    for (uint32_t place = 0; place < byName.size(); ++place) {
      folder_.Order[byName[place]] = place;
      sorted->push_back(std::move(games[byName[place]]));
    }
    folder_.Known = Align(*sorted, ALast);
    folder_.Games = std::move(sorted);
  }

  // The game files AGames, as listed, and the other names are those of
  // ALast's listing, in the same order.
  bool SameListing(const std::vector<std::string>& AGames, const KnownFolder& ALast) const {
    if (AGames.size() != ALast.Games->size() || AGames.size() != ALast.Order.size() ||
        folder_.Others != ALast.Others) {
      return false;
    }
    for (size_t i = 0; i < AGames.size(); ++i) {
      if (AGames[i] != (*ALast.Games)[ALast.Order[i]]) return false;
    }
    return true;
  }

  // The file at path_ is still the one of AKnown.
  bool Unchanged(const FileInfo& AKnown) const {
    FileInfo identity;
    return Files().Identify(path_, identity) == 0 && SameFile(identity, AKnown);
  }

  std::string dir_;
  std::string path_;  // dir_ + the name of the file at hand
  int64_t nowNs_;
  int year_;
  bool unchanged_ = false;
  KnownFolder folder_;
};

// A game the expiry pass has just written to "completed".
TGameBrief Written(const std::string& AFileName, const TPvPGameState& AState, int64_t ADraw) {
  TGameBrief game;
  game.FileName = AFileName;
  game.File =
      std::make_shared<const TGameFile>(TGameFile{AState.ToText(), TGameSummary::Of(AState)});
  game.Draw = ADraw;
  return game;
}

// Step 1 of the expiry pass: closes the stale active games. Returns the
// games it moved to "completed", by file name. The games left in "active"
// go to ARemaining, when given, as their files hold them.
std::map<std::string, TGameBrief> CloseStaleGames(TDateTime ANow,
                                                  std::vector<TGameBrief>* ARemaining) {
  std::map<std::string, TGameBrief> moved;
  const int64_t expireMs = static_cast<int64_t>(Config.DaysUntilExpire) * kMsPerDay;
  FolderReader reader(GetActiveGamesDir(), true);
  const std::string& dir = reader.Dir();
  if (ARemaining) ARemaining->reserve(reader.Games().size());
  for (size_t i = 0; i < reader.Games().size(); ++i) {
    const std::string& name = reader.Games()[i];
    TGameBrief game = reader.Read(i);
    const TGameSummary& summary = game.Summary();
    if (IsFinished(summary.Status)) {
      // A move to "completed" that its node did not live to finish.
      if (!LeftoverTouches(dir + name) && RenameFile(dir + name, GetCompletedGamesDir() + name)) {
        moved[name] = std::move(game);
      } else if (ARemaining) {
        ARemaining->push_back(std::move(game));
      }
      continue;
    }
    if (ElapsedMs(ANow, summary.LastMoveDateOr(ANow)) < expireMs) {
      if (ARemaining) ARemaining->push_back(std::move(game));
      continue;
    }
    // Only a game to close is read whole.
    std::unique_ptr<TPvPGameState> state = game.State();
    const bool forfeit = state->MonthNumber >= 4;
    if (forfeit)
      Forfeit(*state);
    else
      state->Status = gsAbandoned;
    // A game that cannot be moved stays where it is, unranked, for the
    // next pass to try again.
    if (!CloseGame(name, *state, forfeit)) {
      if (ARemaining) ARemaining->push_back(std::move(game));
      continue;
    }
    moved[name] = Written(name, *state, game.Draw);
  }
  return moved;
}

// Step 2: deletes the completed games whose last move is 7 days old. The
// games step 1 has just written are judged by the states it wrote. The
// games left in "completed" go to ARemaining, when given.
void DeleteOldGames(TDateTime ANow, std::map<std::string, TGameBrief>& AMoved,
                    std::vector<TGameBrief>* ARemaining) {
  FolderReader reader(GetCompletedGamesDir(), true);
  const std::string& dir = reader.Dir();
  if (ARemaining) ARemaining->reserve(reader.Games().size());
  for (size_t i = 0; i < reader.Games().size(); ++i) {
    const std::string& name = reader.Games()[i];
    TGameBrief game;
    auto known = AMoved.find(name);
    if (known != AMoved.end()) {
      // Not read again, but it costs the one draw every state made does,
      // so that later draws fall as they would after a reading.
      game = std::move(known->second);
      game.Draw = TPvPGameState::FileDraw();
    } else {
      game = reader.Read(i);
    }
    const bool old = ElapsedMs(ANow, game.Summary().LastMoveDateOr(ANow)) >= kKeepCompletedMs;
    if (old && !LeftoverTouches(dir + name) && DeleteFile(dir + name)) continue;
    if (ARemaining) ARemaining->push_back(std::move(game));
  }
}

// Every game of one folder, in directory order.
TGameList ScanFolder(const std::string& ADir) {
  TGameList games;
  for (const std::string& name : ListGameFiles(ADir)) {
    games.push_back({name, LoadGameState(ADir + name)});
  }
  return games;
}

enum class TReread { Read, Gone, Unreadable };

// The file under the store lock, read once and without a draw. Unreadable
// (logged) when it is there but could not be read: nothing may then be
// written from it.
TReread Reread(const std::string& APath, TPvPGameState& AState) {
  std::string text;
  bool existed;
  if (!ReadForChange(APath, text, existed)) return TReread::Unreadable;
  if (!existed) return TReread::Gone;
  AState.LoadFromText(text);
  return AState.GameID.empty() ? TReread::Gone : TReread::Read;
}

TTurnSave CheckTurn(const std::string& APath, const TTurnStart& AStart) {
  TPvPGameState current;
  switch (Reread(APath, current)) {
    case TReread::Unreadable: return tsWriteFailed;
    case TReread::Gone: return tsGameGone;
    case TReread::Read: break;
  }
  if (current.GameID != AStart.GameID || current.Status != gsInProgress ||
      current.CurrentTurnAlias != AStart.CurrentTurnAlias ||
      current.MonthNumber != AStart.MonthNumber) {
    return tsTurnTaken;
  }
  return tsSaved;
}

// GameID with its trailing number moved on by AStep (mod 1000); "" when
// the GameID is not of the form the game creates.
std::string NextGameID(const std::string& AGameID, int AStep) {
  if (AGameID.size() <= kStampLength || AGameID.size() > kStampLength + 3) return std::string();
  int number = 0;
  for (size_t i = kStampLength; i < AGameID.size(); ++i) {
    if (AGameID[i] < '0' || AGameID[i] > '9') return std::string();
    number = number * 10 + (AGameID[i] - '0');
  }
  return AGameID.substr(0, kStampLength) + std::to_string((number + AStep) % 1000);
}

}  // namespace

void InitializeGameDirs() {
  for (const std::string& dir : {GamesDir(), GetActiveGamesDir(), GetCompletedGamesDir()}) {
    MakeFolder(dir);
  }
}

std::string GetActiveGamesDir() { return GamesDir() + "active/"; }
std::string GetCompletedGamesDir() { return GamesDir() + "completed/"; }

std::string GameFileName(const TPvPGameState& AState) { return "game_" + AState.GameID + ".dat"; }

std::vector<std::string> ListGameFiles(const std::string& ADir) {
  std::vector<std::string> names;
  if (!ListFolder(ADir, names)) return {};
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& name) { return !IsDatName(name.c_str()); }),
              names.end());
  return names;
}

std::unique_ptr<TPvPGameState> LoadGameState(const std::string& APath) {
  return TPvPGameState::CreateFromFile(APath);
}

int32_t GetNextAvailableGameNumber() {
  std::vector<int32_t> used;
  const TDateTime now = Now();
  const std::string active = GetActiveGamesDir();
  for (const std::string& name : ListGameFiles(active)) {
    const int32_t number = LoadGameState(active + name)->GameNumber;
    if (number > 0) used.push_back(number);
  }
  const std::string completed = GetCompletedGamesDir();
  for (const std::string& name : ListGameFiles(completed)) {
    std::unique_ptr<TPvPGameState> state = LoadGameState(completed + name);
    if (ElapsedMs(now, state->LastMoveDate) < kKeepCompletedMs && state->GameNumber > 0) {
      used.push_back(state->GameNumber);
    }
  }
  return LowestFree(used);
}

TGameList GetMyActiveGames() {
  return ScanActive([](const TPvPGameState& s) { return IsCallers(s) && IsActive(s); });
}

int32_t CountMyActiveGames() { return static_cast<int32_t>(GetMyActiveGames().size()); }

TGameList GetOpenGames() {
  return ScanActive([](const TPvPGameState& s) {
    return s.Status == gsWaitingForPlayers && s.Player1Alias != HoldAliasForWrite;
  });
}

void CleanupExpiredGames() {
  StoreLock lock;
  if (!lock.Held()) return;
  const TDateTime now = Now();
  auto moved = CloseStaleGames(now, nullptr);
  DeleteOldGames(now, moved, nullptr);
}

TGameScan ScanAllGames() {
  TGameScan scan;
  scan.Active = ScanFolder(GetActiveGamesDir());
  scan.Completed = ScanFolder(GetCompletedGamesDir());
  return scan;
}

const TGameSummary& TGameBrief::Summary() const {
  static const TGameSummary kUnread = TGameSummary::OfText(nullptr, 0);
  return File ? File->Summary : kUnread;
}

std::unique_ptr<TPvPGameState> TGameBrief::State() const {
  return TPvPGameState::CreateFromText(File ? &File->Text : nullptr, Draw);
}

void ForgetGameBriefs() { g_folders.clear(); }

TGameBriefs BriefAllGames() {
  TGameBriefs games;
  for (auto [dir, list] : {std::pair{GetActiveGamesDir(), &games.Active},
                           std::pair{GetCompletedGamesDir(), &games.Completed}}) {
    FolderReader reader(dir, false);
    list->reserve(reader.Games().size());
    for (size_t i = 0; i < reader.Games().size(); ++i) list->push_back(reader.Read(i));
  }
  return games;
}

TGameBriefs CleanupAndBriefGames() {
  TGameBriefs games;
  {
    StoreLock lock;
    if (lock.Held()) {
      const TDateTime now = Now();
      auto moved = CloseStaleGames(now, &games.Active);
      DeleteOldGames(now, moved, &games.Completed);
    } else {
      // Without the lock nothing is changed, but the games still read.
      games = BriefAllGames();
    }
  }
  // The states a second scan would have made, one draw each, so that later
  // draws fall as they would after the expiry pass and a fresh scan.
  TPvPGameState::SpendFileDraws(games.Active.size() + games.Completed.size());
  return games;
}

TGameScan CleanupAndScanGames() {
  const TGameBriefs games = CleanupAndBriefGames();
  TGameScan scan;
  for (auto [from, to] :
       {std::pair{&games.Active, &scan.Active}, std::pair{&games.Completed, &scan.Completed}}) {
    for (const TGameBrief& game : *from) to->push_back({game.FileName, game.State()});
  }
  return scan;
}

bool CreateGameFile(TPvPGameState& AState) {
  StoreLock lock;
  if (!lock.Held()) return false;
  AState.GameNumber = GetNextAvailableGameNumber();
  const std::string dir = GetActiveGamesDir();
  const std::string firstID = AState.GameID;
  for (int step = 1; FileExists(dir + GameFileName(AState)); ++step) {
    if (step >= 1000) return false;
    AState.GameID = NextGameID(firstID, step);
    if (AState.GameID.empty()) {
      AState.GameID = firstID;
      return false;
    }
  }
  if (!AState.SaveToFile(dir + GameFileName(AState))) return false;
  SyncFolder(dir);
  return true;
}

bool JoinGameFile(const std::string& AFileName, const TPlayer& AKingdom, TPvPGameState& AJoined) {
  StoreLock lock;
  if (!lock.Held()) return false;
  const std::string path = GetActiveGamesDir() + AFileName;
  // Read over the listed state: a field the file cannot give (a damaged
  // date) keeps the value the listing showed instead of a blank state's,
  // which the expiry pass would take for a game of 1899.
  // The GameID goes, so that a file that cannot be opened at all is not
  // joined from the listing alone.
  TPvPGameState game = AJoined;
  game.GameID.clear();
  if (Reread(path, game) != TReread::Read) return false;
  if (game.Status != gsWaitingForPlayers || game.Player1Alias == HoldAliasForWrite) return false;
  game.Player2Alias = HoldAliasForWrite;
  game.Player2DisplayName = AKingdom.Name;
  game.SavePlayerToState(AKingdom, 2);
  game.CurrentPlayers = 2;
  game.Status = gsInProgress;
  game.CurrentTurnAlias = game.TurnOrder[0] == 1 ? game.Player1Alias : game.Player2Alias;
  if (LeftoverTouches(path) || !game.SaveToFile(path)) return false;
  SyncFolder(GetActiveGamesDir());
  AJoined = std::move(game);
  return true;
}

TTurnStart TTurnStart::Of(const TPvPGameState& AState) {
  return {AState.GameID, AState.CurrentTurnAlias, AState.MonthNumber};
}

TTurnSave SaveTurn(const std::string& AFileName, const TTurnStart& AStart,
                   const TPvPGameState& AState) {
  StoreLock lock;
  if (!lock.Held()) return tsLockRefused;
  const std::string path = GetActiveGamesDir() + AFileName;
  const TTurnSave check = CheckTurn(path, AStart);
  if (check != tsSaved) return check;
  if (LeftoverTouches(path) || !AState.SaveToFile(path)) return tsWriteFailed;
  SyncFolder(GetActiveGamesDir());  // before the caller is told: saved
  return tsSaved;
}

TTurnSave SaveWinningTurn(const std::string& AFileName, const TTurnStart& AStart,
                          const TPvPGameState& AState, bool APlayer1Won) {
  StoreLock lock;
  if (!lock.Held()) return tsLockRefused;
  const TTurnSave check = CheckTurn(GetActiveGamesDir() + AFileName, AStart);
  if (check != tsSaved) return check;
  const TRankedSide one{AState.Player1Alias, AState.Player1DisplayName, AState.Player1Score};
  const TRankedSide two{AState.Player2Alias, AState.Player2DisplayName, AState.Player2Score};
  return MoveToCompleted(AFileName, AState, true, one, two, APlayer1Won) ? tsSaved : tsWriteFailed;
}

TRemoveGame RemoveGameNumber(int32_t ANumber, std::vector<std::string>& AFiles) {
  AFiles.clear();
  StoreLock lock;
  if (!lock.Held()) return rgLockRefused;
  std::vector<std::string> paths;
  for (const char* folder : {"active/", "completed/"}) {
    const std::string dir = GamesDir() + folder;
    for (const std::string& name : ListGameFiles(dir)) {
      TPvPGameState state;  // read without a draw
      state.LoadFromFile(dir + name);
      if (state.GameNumber != ANumber) continue;
      paths.push_back(dir + name);
      AFiles.push_back(std::string("games/") + folder + name);
    }
  }
  if (paths.empty()) return rgNoSuchGame;
  if (paths.size() > 1) return rgSeveralGames;
  TFileChange change;
  change.Remove(paths.front());
  return change.Commit() ? rgRemoved : rgFailed;
}
