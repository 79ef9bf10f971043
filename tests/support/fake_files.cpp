#include "support/fake_files.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

uint64_t FakeFileSystem::NewInode() {
  static uint64_t next = 1;
  return next++;
}

FakeFileSystem::FakeFileSystem() {
  nodes_["/"].folder = true;
  SetFiles(this);
}

FakeFileSystem::~FakeFileSystem() { SetFiles(nullptr); }

std::string FakeFileSystem::Normal(const std::string& path) const {
  std::string in = path.empty() || path[0] != '/' ? workingDirectory + "/" + path : path;
  std::string out;
  size_t i = 0;
  while (i < in.size()) {
    size_t end = in.find('/', i);
    if (end == std::string::npos) end = in.size();
    std::string part = in.substr(i, end - i);
    i = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      size_t slash = out.find_last_of('/');
      out.erase(slash == std::string::npos ? 0 : slash);
      continue;
    }
    out += "/" + part;
  }
  return out.empty() ? "/" : out;
}

std::string FakeFileSystem::Parent(const std::string& normal) {
  size_t slash = normal.find_last_of('/');
  return slash == 0 ? "/" : normal.substr(0, slash);
}

void FakeFileSystem::EntriesChanged(const std::string& normal) {
  auto folder = nodes_.find(Parent(normal));
  if (folder != nodes_.end()) folder->second.modified = Clock();
}

const FakeFileSystem::Node* FakeFileSystem::Find(const std::string& path) const {
  auto it = nodes_.find(Normal(path));
  return it == nodes_.end() ? nullptr : &it->second;
}

TDateTime FakeFileSystem::Clock() const { return Env().Now(); }

int FakeFileSystem::ParentOk(const std::string& normal) const {
  auto it = nodes_.find(Parent(normal));
  if (it == nodes_.end()) return ENOENT;
  return it->second.folder ? 0 : ENOTDIR;
}

// ---- the disk ----

void FakeFileSystem::AddFolder(const std::string& path) {
  std::string p = Normal(path);
  std::vector<std::string> chain;
  for (; p != "/"; p = Parent(p)) chain.push_back(p);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!nodes_.count(*it)) EntriesChanged(*it);
    Node& node = nodes_[*it];
    if (!node.folder && !node.data.empty()) throw std::logic_error("a file is in the way: " + *it);
    node.folder = true;
  }
}

void FakeFileSystem::Put(const std::string& path, const std::string& contents) {
  std::string p = Normal(path);
  AddFolder(Parent(p));
  const bool made = !nodes_.count(p);
  EntriesChanged(p);  // a new file under the name, as a rename puts it there
  Node& node = nodes_[p];
  node.folder = false;
  node.data = contents;
  node.modified = Clock();
  node.inode = NewInode();  // a file put in place of another is a new file
  if (made) node.mode = 0666 & ~umaskBits;
}

unsigned FakeFileSystem::Mode(const std::string& path) const {
  const Node* n = Find(path);
  if (!n) throw std::out_of_range("no such file: " + path);
  return n->mode;
}

void FakeFileSystem::SetMode(const std::string& path, unsigned mode) {
  auto it = nodes_.find(Normal(path));
  if (it == nodes_.end()) throw std::out_of_range("no such file: " + path);
  it->second.mode = mode;
}

bool FakeFileSystem::IsFile(const std::string& path) const {
  const Node* n = Find(path);
  return n && !n->folder;
}

bool FakeFileSystem::IsFolder(const std::string& path) const {
  const Node* n = Find(path);
  return n && n->folder;
}

std::string FakeFileSystem::Get(const std::string& path) const {
  const Node* n = Find(path);
  if (!n || n->folder) throw std::out_of_range("no such file: " + path);
  return n->data;
}

std::string FakeFileSystem::GetOr(const std::string& path, const std::string& none) const {
  const Node* n = Find(path);
  return n && !n->folder ? n->data : none;
}

std::vector<std::string> FakeFileSystem::FilePaths(const std::string& under) const {
  std::string root = Normal(under);
  std::string prefix = root == "/" ? "/" : root + "/";
  std::vector<std::string> paths;
  for (const auto& [path, node] : nodes_) {
    if (!node.folder && path.compare(0, prefix.size(), prefix) == 0) paths.push_back(path);
  }
  return paths;
}

std::vector<std::string> FakeFileSystem::TempFiles() const {
  std::vector<std::string> temps;
  for (const std::string& path : FilePaths()) {
    size_t at = path.rfind(".tmp.");
    if (at != std::string::npos && path.size() - at == 11 &&
        path.find('/', at) == std::string::npos) {
      temps.push_back(path);
    }
  }
  return temps;
}

void FakeFileSystem::Touch(const std::string& path, TDateTime when) {
  auto it = nodes_.find(Normal(path));
  if (it == nodes_.end()) throw std::out_of_range("nothing to touch: " + path);
  it->second.modified = when;
}

void FakeFileSystem::Plant(const std::string& path, Planted what) {
  Put(path, "");
  Node& node = nodes_[Normal(path)];
  node.link = what == Planted::Link;
  node.fifo = what == Planted::Fifo;
}

bool FakeFileSystem::IsPlanted(const std::string& path) const {
  const Node* n = Find(path);
  return n && (n->link || n->fifo);
}

int FakeFileSystem::PlainOr(const Node& n) {
  return n.folder ? EISDIR : n.link ? ELOOP : n.fifo ? EINVAL : 0;
}

// ---- faults ----

void FakeFileSystem::Fail(Op op, int err, int nth) {
  faults_.push_back({op, err, std::max(nth, 1), ""});
}

void FakeFileSystem::FailAlways(Op op, int err) { faults_.push_back({op, err, 0, ""}); }

void FakeFileSystem::FailAlwaysOn(Op op, const std::string& path, int err) {
  faults_.push_back({op, err, 0, Normal(path)});
}

void FakeFileSystem::ClearFaults() { faults_.clear(); }

void FakeFileSystem::NewProcess() {
  locks_.clear();
  faults_.clear();
  dieAfter_ = 0;
  dead_ = false;
}

int FakeFileSystem::Check(Op op, const std::string& path) {
  ++calls[op];
  if (dead_) return EIO;
  int err = 0;
  for (auto it = faults_.begin(); it != faults_.end();) {
    if (it->op != op || (!it->path.empty() && it->path != Normal(path))) {
      ++it;
    } else if (it->countdown == 0) {
      err = it->err;
      ++it;
    } else if (--it->countdown == 0) {
      err = it->err;
      it = faults_.erase(it);
    } else {
      ++it;
    }
  }
  return err;
}

void FakeFileSystem::Step(const std::string& what) {
  ++steps;
  stepLog.push_back(what);
  if (dieAfter_ > 0 && steps == dieAfter_) {
    dead_ = true;
    throw ProcessDied{steps};
  }
}

std::vector<std::string> FakeFileSystem::HeldLocks() const {
  std::vector<std::string> held;
  for (const auto& [handle, path] : locks_) held.push_back(path);
  std::sort(held.begin(), held.end());
  return held;
}

// ---- FileSystem ----

int FakeFileSystem::ReadFile(const std::string& path, std::string& contents) {
  readLog.push_back(Normal(path));
  if (int err = Check(Op::Read, path)) return err;
  const Node* n = Find(path);
  if (!n) return ENOENT;
  if (int err = PlainOr(*n)) return err;
  if (n->data.size() > kMaxReadBytes) return EFBIG;
  contents = n->data;
  return 0;
}

int FakeFileSystem::WriteFileAtomic(const std::string& path, std::string_view contents) {
  return Replace(path, contents, true);
}

int FakeFileSystem::WriteFileAtomicUnsynced(const std::string& path, std::string_view contents) {
  return Replace(path, contents, false);
}

int FakeFileSystem::Replace(const std::string& path, std::string_view contents, bool sync) {
  const std::string p = Normal(path);
  if (int err = Check(Op::Write)) return err;
  if (int err = ParentOk(p)) return err;
  const Node* old = Find(p);
  if (old && old->folder) return EISDIR;
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, "%06u", ++tempSerial_ % 1000000);
  const std::string temp = p + ".tmp." + suffix;
  nodes_[temp] = Node{false, std::string(contents), Clock()};
  nodes_[temp].mode = old ? old->mode : 0666 & ~umaskBits;  // as the real one does
  EntriesChanged(temp);
  Step("write " + temp);
  auto dropTemp = [&](int err) {
    nodes_.erase(temp);
    EntriesChanged(temp);
    Step("unlink " + temp);
    return err;
  };
  if (sync) {
    if (int err = Check(Op::Fsync)) return dropTemp(err);
    Step("fsync " + temp);
  }
  if (int err = Check(Op::Rename)) return dropTemp(err);
  Node node = std::move(nodes_[temp]);
  nodes_.erase(temp);
  nodes_[p] = std::move(node);
  EntriesChanged(p);
  Step("rename " + temp + " -> " + p);
  return 0;
}

int FakeFileSystem::CopyMode(const std::string& like, const std::string& path) {
  if (dead_) return EIO;
  auto to = nodes_.find(Normal(path));
  if (to == nodes_.end()) return ENOENT;
  const Node* from = Find(like);
  if (from && !from->folder) to->second.mode = from->mode;
  return 0;
}

int FakeFileSystem::SyncFolder(const std::string& path) {
  if (int err = Check(Op::SyncFolder, path)) return err;
  const Node* n = Find(path);
  if (!n) return ENOENT;
  if (!n->folder) return ENOTDIR;
  folderSyncs.emplace_back(steps, Normal(path));
  return 0;
}

int FakeFileSystem::Rename(const std::string& from, const std::string& to) {
  if (int err = Check(Op::Rename, from)) return err;
  const std::string f = Normal(from), t = Normal(to);
  auto it = nodes_.find(f);
  if (it == nodes_.end()) return ENOENT;
  if (int err = ParentOk(t)) return err;
  if (f == t) return 0;
  const bool folder = it->second.folder;
  auto target = nodes_.find(t);
  if (target != nodes_.end()) {
    if (!folder && target->second.folder) return EISDIR;
    if (folder && !target->second.folder) return ENOTDIR;
    if (folder && !FilePaths(t).empty()) return ENOTEMPTY;
  }
  if (folder && t.compare(0, f.size() + 1, f + "/") == 0) return EINVAL;
  // A folder takes everything in it along.
  std::map<std::string, Node> moved;
  const std::string inside = f + "/";
  for (auto n = nodes_.begin(); n != nodes_.end();) {
    if (n->first == f || n->first.compare(0, inside.size(), inside) == 0) {
      moved[t + n->first.substr(f.size())] = std::move(n->second);
      n = nodes_.erase(n);
    } else {
      ++n;
    }
  }
  for (auto& [path, node] : moved) nodes_[path] = std::move(node);
  EntriesChanged(f);
  EntriesChanged(t);
  Step("rename " + f + " -> " + t);
  return 0;
}

int FakeFileSystem::Remove(const std::string& path) {
  if (int err = Check(Op::Unlink, path)) return err;
  const std::string p = Normal(path);
  auto it = nodes_.find(p);
  if (it == nodes_.end()) return ParentOk(p) == ENOTDIR ? ENOTDIR : ENOENT;
  if (it->second.folder) return EISDIR;
  nodes_.erase(it);
  EntriesChanged(p);
  Step("unlink " + p);
  return 0;
}

int FakeFileSystem::Stat(const std::string& path, FileInfo& info) {
  info = FileInfo{};
  if (dead_) return EIO;
  const Node* n = Find(path);
  if (!n) return ENOENT;
  info.Kind = n->folder ? FileKind::Folder : n->fifo ? FileKind::Other : FileKind::File;
  info.Size = n->data.size();
  info.Modified = n->modified;
  info.Device = 1;
  info.Inode = n->inode;
  info.ModifiedNs = std::llround(n->modified * 86400e9);
  info.ChangedNs = info.ModifiedNs;
  return 0;
}

int FakeFileSystem::Inspect(const std::string& path, FileCheckInfo& info) {
  info = FileCheckInfo{};
  if (dead_) return EIO;
  const std::string p = Normal(path);
  const Node* n = Find(p);
  auto mark = marks_.find(p);
  if (mark != marks_.end()) {
    info = mark->second;
    if (info.Kind == FileKind::None && n) info.Kind = n->folder ? FileKind::Folder : FileKind::File;
  } else if (n && (n->link || n->fifo)) {
    info.Kind = FileKind::Other;
    info.OtherKind = n->link ? "a symbolic link" : "a FIFO";
  } else if (n) {
    info.Kind = n->folder ? FileKind::Folder : FileKind::File;
  }
  if (info.Kind == FileKind::None) return ENOENT;
  if (n) {
    info.Size = n->data.size();
    info.Modified = n->modified;
  }
  return 0;
}

void FakeFileSystem::MarkOther(const std::string& path, const std::string& kind) {
  FileCheckInfo& mark = marks_[Normal(path)];
  mark.Kind = FileKind::Other;
  mark.OtherKind = kind;
  // Listed in its folder as a real one would be.
  if (!Find(path)) Put(path, "");
}

void FakeFileSystem::MarkNotWritable(const std::string& path) {
  marks_[Normal(path)].Writable = false;
}

void FakeFileSystem::MarkNotReplaceable(const std::string& path) {
  marks_[Normal(path)].Replaceable = false;
}

int FakeFileSystem::ListFolder(const std::string& path, std::vector<std::string>& names) {
  if (int err = Check(Op::List)) return err;
  const std::string p = Normal(path);
  const Node* n = Find(p);
  if (!n) return ENOENT;
  if (!n->folder) return ENOTDIR;
  const std::string prefix = p == "/" ? "/" : p + "/";
  names.clear();
  for (auto it = nodes_.upper_bound(prefix); it != nodes_.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    if (it->first.find('/', prefix.size()) == std::string::npos) {
      names.push_back(it->first.substr(prefix.size()));
    }
  }
  return 0;
}

int FakeFileSystem::MakeFolder(const std::string& path) {
  if (int err = Check(Op::Mkdir)) return err;
  const std::string p = Normal(path);
  if (nodes_.count(p)) return EEXIST;
  if (int err = ParentOk(p)) return err;
  nodes_[p] = Node{true, std::string(), Clock()};
  EntriesChanged(p);
  Step("mkdir " + p);
  return 0;
}

int FakeFileSystem::Append(const std::string& path, std::string_view bytes) {
  if (int err = Check(Op::Append)) return err;
  const std::string p = Normal(path);
  if (int err = ParentOk(p)) return err;
  if (!nodes_.count(p)) EntriesChanged(p);
  Node& node = nodes_[p];
  if (int err = PlainOr(node)) return err;
  node.data.append(bytes);
  node.modified = Clock();
  Step("append " + p);
  return 0;
}

int FakeFileSystem::Lock(const std::string& lockPath, int& handle) {
  handle = -1;
  if (int err = Check(Op::Lock, lockPath)) return err;
  const std::string p = Normal(lockPath);
  if (int err = ParentOk(p)) return err;
  auto it = nodes_.find(p);
  if (it != nodes_.end()) {
    if (int err = PlainOr(it->second)) return err;
  }
  for (const auto& [h, held] : locks_) {
    if (held == p) throw LockDeadlock(p);
  }
  if (auto other = othersLocks_.find(p); other != othersLocks_.end()) {
    const TDateTime since = Env().Now();
    while (Env().Now() < other->second) {
      LockWait wait = CurrentLockWait();
      if (!wait) throw LockDeadlock(p);
      if (!wait(p, since)) return ETIMEDOUT;
    }
  }
  // The lock file is made as open(O_CREAT) would make it: no step of its
  // own, as no data file depends on it.
  if (it == nodes_.end()) {
    nodes_[p] = Node{false, std::string(), Clock()};
    EntriesChanged(p);
  }
  handle = nextHandle_++;
  locks_[handle] = p;
  lockLog.push_back("lock " + p);
  return 0;
}

void FakeFileSystem::HeldByAnotherNode(const std::string& lockPath, TDateTime until) {
  othersLocks_[Normal(lockPath)] = until;
}

void FakeFileSystem::Unlock(int handle) {
  // A dead process's locks stay until NewProcess: nothing it does runs.
  if (dead_) return;
  if (auto it = locks_.find(handle); it != locks_.end()) lockLog.push_back("unlock " + it->second);
  locks_.erase(handle);
}
