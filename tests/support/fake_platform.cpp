// An in-memory platform for tests.
#include "support/fake_platform.h"

#include <algorithm>
#include <functional>

namespace refontis::test {
namespace {

// Length reports the full size while Read stops at limit_: with 10 bytes and a limit of 4, Length
// gives 10 and reads give 4 bytes, then 0.
class MemoryReadableFile : public platform::ReadableFile {
 public:
  MemoryReadableFile(FakePlatform& platform, const std::vector<uint8_t>& bytes, size_t limit)
      : platform_(platform), bytes_(bytes), limit_(limit) {}
  int64_t Length() override {
    platform_.Called();
    return static_cast<int64_t>(bytes_.size());
  }
  int64_t Read(std::span<uint8_t> dst) override {
    platform_.Called();
    const size_t end = std::min(bytes_.size(), limit_);
    // Comparing end with pos_ first keeps the unsigned subtraction from wrapping below zero.
    const size_t n = std::min(dst.size(), end > pos_ ? end - pos_ : 0);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), n, dst.begin());
    pos_ += n;
    return static_cast<int64_t>(n);
  }

 private:
  FakePlatform& platform_;
  // Bytes are read through a reference into the platform's stored file rather than from a copy.
  const std::vector<uint8_t>& bytes_;
  size_t limit_;
  size_t pos_ = 0;
};

class MemoryWritableFile : public platform::WritableFile {
 public:
  // The faults are fixed when the file is created; later changes to the platform's sets do not
  // affect an open file.
  struct Faults {
    bool failing, syncFails, corrupting, closeFails;
    const std::vector<uint8_t>* substitute;  // what the file holds once written, if not nothing
  };
  MemoryWritableFile(FakePlatform& platform, std::string path, std::vector<uint8_t>& target,
                     Faults faults)
      : platform_(platform), path_(std::move(path)), target_(target), faults_(faults) {}
  // Each write marks the data unsynced first; a failing write keeps half the bytes and returns
  // false.
  bool Write(std::span<const uint8_t> bytes) override {
    platform_.Called();
    platform_.UnsyncedData(path_);
    if (faults_.failing) {
      target_.insert(target_.end(), bytes.begin(), bytes.begin() + bytes.size() / 2);
      return false;
    }
    target_.insert(target_.end(), bytes.begin(), bytes.end());
    // The flipped byte is the last of the whole file after this write, not of this chunk.
    if (faults_.corrupting && !target_.empty()) target_.back() ^= 0xFF;
    // The substitute replaces everything written so far, so the file ends up holding exactly those
    // bytes.
    if (faults_.substitute != nullptr) target_ = *faults_.substitute;
    return true;
  }
  bool Sync() override {
    platform_.Called();
    // A failing file also fails its sync, and only a successful sync marks the data durable.
    if (faults_.failing || faults_.syncFails) return false;
    platform_.SyncedData(path_);
    return true;
  }
  bool Close() override {
    platform_.Called();
    return !faults_.failing && !faults_.closeFails;
  }

 private:
  FakePlatform& platform_;
  std::string path_;
  std::vector<uint8_t>& target_;
  Faults faults_;
};

// The first separator of `path`; in code page 932 a trail byte that looks like one is none.
size_t FindSeparator(const std::string& path, char sep, platform::PathStyle style) {
  // Bytes 0x81–0x9F and 0xE0–0xFC lead a two-byte character in code page 932, so the byte after
  // one is skipped unexamined.
  for (size_t k = 0; k < path.size(); ++k) {
    const auto c = static_cast<unsigned char>(path[k]);
    if (style == platform::PathStyle::kWindowsCp932 &&
        ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))) {
      ++k;
      continue;
    }
    if (path[k] == sep) return k;
  }
  return std::string::npos;
}

}  // namespace

// The share mode is ignored. Every attempt is logged and counted per resolved path; failOpenNumber
// fails only the attempt with that number, so with 2 the first and third opens succeed.
std::unique_ptr<platform::ReadableFile> FakePlatform::OpenForRead(const std::string& linkedPath,
                                                                  platform::ShareMode) {
  Called();
  const std::string path = Resolve(linkedPath);
  opened.push_back(path);
  const int number = ++openCount[path];
  auto failing = failOpenNumber.find(path);
  if (failing != failOpenNumber.end() && failing->second == number) return nullptr;
  auto it = files.find(path);
  if (it == files.end() || unopenable.count(path) != 0) return nullptr;
  auto limit = shortRead.find(path);
  return std::make_unique<MemoryReadableFile>(*this, it->second,
                                              limit == shortRead.end() ? SIZE_MAX : limit->second);
}

// Checks run in order: the link itself, uncreatable, the counted failCreatesFrom, then an existing
// file under kCreateNew. Otherwise the entry is created or emptied before any write, so the file
// exists even if nothing is written.
std::unique_ptr<platform::WritableFile> FakePlatform::CreateForWrite(const std::string& linkedPath,
                                                                     platform::CreateMode mode) {
  Called();
  // A new file is never made through a link of that very name.
  if (mode == platform::CreateMode::kCreateNew && links.count(linkedPath) != 0) return nullptr;
  const std::string path = Resolve(linkedPath);
  if (uncreatable.count(path) != 0) return nullptr;
  const auto failingFrom = failCreatesFrom.find(path);
  if (failingFrom != failCreatesFrom.end() && ++createCount[path] >= failingFrom->second) {
    return nullptr;
  }
  if (mode == platform::CreateMode::kCreateNew && files.count(path) != 0) return nullptr;
  created.push_back(path);
  UnsyncedData(path);
  // The writer appends straight into this map entry, so written bytes are visible to the platform
  // at once.
  auto& target = files[path];
  target.clear();
  return std::make_unique<MemoryWritableFile>(
      *this, path, target,
      MemoryWritableFile::Faults{
          failingWrites.count(path) != 0, failingSyncs.count(path) != 0,
          corruptingWrites.count(path) != 0, failingCloses.count(path) != 0,
          substitutingWrites.count(path) != 0 ? &substitutingWrites[path] : nullptr});
}

bool FakePlatform::DeleteFile(const std::string& linkedPath) {
  Called();
  // A link of that very name goes itself; a linked folder on the way is followed.
  if (links.erase(linkedPath) != 0) return true;
  // Every successful deletion is logged with the bytes the file held, and its identity is dropped
  // so a later file of that name gets a new one.
  const std::string path = Resolve(linkedPath);
  if (redirectionOff) deletedWhileRedirectionOff.push_back(path);
  if (undeletable.count(path) != 0) return false;
  auto it = files.find(path);
  if (it == files.end()) return false;
  deletions.emplace_back(path, it->second);
  files.erase(it);
  identities.erase(path);
  return true;
}

namespace {

// A path without a separator has an empty folder.
std::string FolderOf(const std::string& path, char separator) {
  const size_t at = path.rfind(separator);
  return at == std::string::npos ? std::string() : path.substr(0, at);
}

}  // namespace

// Identities ride in the low fields: the folder's is a hash of its resolved path, the file's its
// platform identity.
std::optional<platform::SeenFile> FakePlatform::SeeFile(const std::string& path) {
  Called();
  const std::string folder = FolderOf(path, Separator());
  // The file itself or its folder a link: not seen.
  if (links.count(path) != 0 || links.count(folder) != 0) return std::nullopt;
  const std::string resolved = Resolve(path);
  if (files.count(resolved) == 0) return std::nullopt;
  return platform::SeenFile{
      path, {0, 0, std::hash<std::string>{}(Resolve(folder))}, {0, 0, IdentityOf(resolved)}};
}

// Deletion succeeds only if the folder's and file's identities still match what SeeFile recorded
// and neither has become a link.
bool FakePlatform::DeleteSeenFile(const platform::SeenFile& seen) {
  Called();
  const std::string folder = FolderOf(seen.path, Separator());
  if (links.count(seen.path) != 0 || links.count(folder) != 0) return false;
  const std::string path = Resolve(seen.path);
  if (std::hash<std::string>{}(Resolve(folder)) != seen.folder.low || files.count(path) == 0 ||
      IdentityOf(path) != seen.file.low || undeletable.count(path) != 0) {
    return false;
  }
  deletions.emplace_back(path, files[path]);
  files.erase(path);
  identities.erase(path);
  return true;
}

// Unlike the other calls, links are not resolved here.
bool FakePlatform::FileExists(const std::string& path) {
  Called();
  return files.count(path) != 0;
}

// The source path is not resolved; a failing copy leaves half the bytes at the target and reports
// false.
bool FakePlatform::CopyFile(const std::string& from, const std::string& linkedTo,
                            bool failIfExists) {
  Called();
  const std::string to = Resolve(linkedTo);
  auto it = files.find(from);
  if (it == files.end() || (failIfExists && files.count(to) != 0)) return false;
  const std::vector<uint8_t> bytes = it->second;
  if (failingCopies.count(to) != 0) {
    files[to].assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
    return false;
  }
  files[to] = bytes;
  if (corruptingCopies.count(to) != 0 && !bytes.empty()) files[to].back() ^= 0xFF;
  SyncedData(to);  // flushed before it reports success
  return true;
}

// A folder counts as existing if it was added or any file or folder lies under it. With folder
// "C:\f\" and files "C:\f\a.ttf" and "C:\f\s\b.ttf", the listing is ".", "..", "a.ttf", then "s"
// as a directory.
std::optional<std::vector<platform::FolderEntry>> FakePlatform::ListFolder(
    const std::string& folder) {
  Called();
  if (unlistable.count(folder) != 0) return std::nullopt;
  const char sep = Separator();
  std::vector<platform::FolderEntry> entries;
  std::set<std::string> seenFolders;
  bool exists = folders.count(folder) != 0;
  auto addChild = [&](const std::string& path, bool isFile) {
    if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return;
    exists = true;
    const std::string rest = path.substr(folder.size());
    const size_t cut = FindSeparator(rest, sep, style);
    if (cut == std::string::npos) {
      if (isFile) {
        entries.push_back({rest, readOnly.count(path) ? platform::kAttributeReadOnly : 0u});
      }
      return;
    }
    const std::string name = rest.substr(0, cut);
    // A subfolder is listed once however many paths lie under it.
    if (seenFolders.insert(name).second) entries.push_back({name, platform::kAttributeDirectory});
  };
  for (const auto& [path, bytes] : files) addChild(path, true);
  for (const auto& path : folders) addChild(path, false);
  if (!exists) return std::nullopt;
  // Sorted by name, as a Windows volume lists a folder, whichever way a folder came to exist.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& x, const auto& y) { return x.name < y.name; });
  entries.insert(entries.begin(),
                 {{".", platform::kAttributeDirectory}, {"..", platform::kAttributeDirectory}});
  return entries;
}

// Roots come in the iteration order of drives.
std::optional<std::vector<std::string>> FakePlatform::LogicalDriveRoots() {
  if (driveListFails) return std::nullopt;
  std::vector<std::string> roots;
  for (const auto& [root, type] : drives) roots.push_back(root);
  return roots;
}

// A root not among the drives reports kDriveNoRootDir.
int FakePlatform::GetDriveType(const std::string& root) {
  for (const auto& [r, type] : drives) {
    if (r == root) return type;
  }
  return platform::kDriveNoRootDir;
}

// The payload answers first-hand, falling back to the platform's resources table through the
// lookup it is given.
std::optional<std::span<const uint8_t>> FakePlatform::FindResource(std::string_view type, int id) {
  return payload_.Find(type, id,
                       [this](std::string_view t, int i) { return resources.Find(t, i); });
}

std::string FakePlatform::ResourceProblem() {
  return payload_.Problem([this](std::string_view t, int i) { return resources.Find(t, i); });
}

}  // namespace refontis::test
