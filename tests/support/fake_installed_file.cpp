// The fake platform's installed files: links refused, identities checked, failures injected.
#include <algorithm>

#include "support/fake_platform.h"

namespace refontis::test {
namespace {

// The installed file remembers its resolved path, its folder and the identity that path had when
// opened; ReplaceWith and ReadBack refuse to act once a link appears or that identity changes.
class FakeInstalledFile : public platform::InstalledFile {
 public:
  // IdentityOf hands out a fresh number if the path has none yet; a later ReplaceBehind gives the
  // path a new number, so this file then sees it as changed.
  FakeInstalledFile(FakePlatform& platform, std::string given, std::string path, std::string folder)
      : platform_(platform),
        given_(std::move(given)),
        path_(std::move(path)),
        folder_(std::move(folder)),
        identity_(platform_.IdentityOf(path_)) {}

  // Returns the volume name configured for this exact path, or an empty string when none is.
  std::string NonAtomicFileSystem() const override {
    const auto volume = platform_.nonAtomicVolumes.find(path_);
    return volume == platform_.nonAtomicVolumes.end() ? std::string() : volume->second;
  }

  // folder_ ends in its separator, so cutting its length off the path leaves just the file name.
  std::string Leaf() const override { return path_.substr(folder_.size()); }
  std::optional<platform::ByteBuffer> Content(size_t slack) override {
    platform_.Called();
    return platform::ReadWholeFile(platform_, path_, platform::ShareMode::kExclusive, slack);
  }
  std::unique_ptr<platform::WritableFile> CreateStaging(const std::string& name) override {
    platform_.Called();
    return platform_.CreateForWrite(folder_ + name, platform::CreateMode::kCreateNew);
  }
  std::optional<platform::ByteBuffer> ReadStaging(const std::string& name) override {
    platform_.Called();
    return platform::ReadWholeFile(platform_, folder_ + name, platform::ShareMode::kShared, 0);
  }
  bool RemoveStaging(const std::string& name) override {
    platform_.Called();
    return platform_.DeleteFile(folder_ + name);
  }
  std::optional<std::vector<std::string>> FolderNames() override {
    platform_.Called();
    const auto entries = platform_.ListFolder(folder_);
    if (!entries) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& e : *entries) names.push_back(e.name);
    return names;
  }

  // Checks run in order: changed, then failed, then in use. swapCount only advances for paths in
  // failSwapsFrom; with a value of 2 the first attempt passes and the second and every later
  // attempt fail.
  platform::ReplaceResult ReplaceWith(const std::string& stagingName) override {
    platform_.Called();
    const std::string staging = folder_ + stagingName;
    if (IsLinked() || platform_.files.count(path_) == 0 ||
        platform_.IdentityOf(path_) != identity_) {
      return platform::ReplaceResult::kChanged;
    }
    const auto failingFrom = platform_.failSwapsFrom.find(path_);
    const bool failingNow = failingFrom != platform_.failSwapsFrom.end() &&
                            ++platform_.swapCount[path_] >= failingFrom->second;
    if (platform_.failingSwaps.count(path_) != 0 || failingNow ||
        platform_.files.count(staging) == 0) {
      return platform::ReplaceResult::kFailed;
    }
    if (platform_.inUse.count(path_) != 0) return platform::ReplaceResult::kInUse;
    // The staging file's identity moves to the installed path, so a later ReplaceWith or ReadBack
    // by this object matches it.
    identity_ = platform_.IdentityOf(staging);
    platform_.files[path_] = std::move(platform_.files[staging]);
    platform_.files.erase(staging);
    platform_.identities.erase(staging);
    platform_.identities[path_] = identity_;
    // The folder is synced after the rename: the new entry is durable.
    platform_.durableEntries.erase(staging);
    platform_.SyncedEntry(path_, identity_);
    // A faulty medium: the file in place holds other bytes than were written, on disk too.
    if (platform_.corruptingSwaps.erase(path_) != 0 && !platform_.files[path_].empty()) {
      platform_.files[path_].back() ^= 0xFF;
      const auto durable = platform_.durableData.find(identity_);
      if (durable != platform_.durableData.end() && !durable->second.empty()) {
        durable->second.back() ^= 0xFF;
      }
    }
    // replaceCount counts only successful replacements; a substitution applies just on the
    // replacement with that exact number, overwriting both the file and its durable copy.
    const int number = ++platform_.replaceCount[path_];
    if (const auto other = platform_.substitutingSwaps.find(path_);
        other != platform_.substitutingSwaps.end() && other->second.swapNumber == number) {
      platform_.files[path_] = other->second.bytes;
      platform_.durableData[identity_] = other->second.bytes;
    }
    ++platform_.swaps;
    return platform::ReplaceResult::kReplaced;
  }

  // Matches the full staging path against scheduled renames; Restart clears them all.
  bool AwaitsRestart(const std::string& name) override {
    platform_.Called();
    for (const auto& [staging, installed] : platform_.pendingRenames) {
      if (staging == folder_ + name) return true;
    }
    return false;
  }

  std::optional<platform::ByteBuffer> ReadBack() override {
    platform_.Called();
    if (IsLinked() || platform_.files.count(path_) == 0 ||
        platform_.IdentityOf(path_) != identity_) {
      return std::nullopt;
    }
    return platform::ReadWholeFile(platform_, path_, platform::ShareMode::kShared, 0);
  }

  // Only records the rename; Restart performs it.
  bool ReplaceAtRestart(const std::string& stagingName) override {
    platform_.Called();
    if (platform_.failingSchedules.count(path_) != 0) return false;
    platform_.pendingRenames.emplace_back(folder_ + stagingName, path_);
    return true;
  }

 private:
  // A link on the file or on its folder (folder_ without its separator), or the given path now
  // resolving elsewhere, all count as linked.
  bool IsLinked() const {
    return platform_.links.count(path_) != 0 ||
           platform_.links.count(folder_.substr(0, folder_.size() - 1)) != 0 ||
           platform_.Resolve(given_) != path_;
  }

  FakePlatform& platform_;
  std::string given_;  // as the job was given it
  std::string path_;
  std::string folder_;  // with its separator
  uint64_t identity_;
};

}  // namespace

// Returns nullptr when the resolved path has no separator, ends in one, is a link or sits in a
// linked folder, or names no file.
std::unique_ptr<platform::InstalledFile> FakePlatform::OpenInstalledFile(const std::string& path) {
  Called();
  // Links in place when the job starts are resolved once; from then on none is followed.
  const std::string real = Resolve(path);
  const size_t cut = real.rfind(Separator());
  if (cut == std::string::npos || cut + 1 == real.size()) return nullptr;
  if (links.count(real) != 0 || links.count(real.substr(0, cut)) != 0) return nullptr;
  if (files.count(real) == 0) return nullptr;
  return std::make_unique<FakeInstalledFile>(*this, path, real, real.substr(0, cut + 1));
}

// The first matching entry in links' iteration order wins, matching the whole name or a prefix
// followed by the separator; with "C:\a" linked to "D:\b", "C:\a\f" becomes "D:\b\f" while "C:\ab"
// stays as it is. The result is not resolved again.
std::string FakePlatform::Resolve(const std::string& path) const {
  for (const auto& [from, to] : links) {
    if (path == from) return to;
    if (path.size() > from.size() && path.compare(0, from.size(), from) == 0 &&
        path[from.size()] == Separator()) {
      return to + path.substr(from.size());
    }
  }
  return path;
}

// try_emplace only inserts when the path has no identity yet, so repeated calls return the same
// number.
uint64_t FakePlatform::IdentityOf(const std::string& path) {
  auto [it, added] = identities.try_emplace(path, nextIdentity);
  if (added) ++nextIdentity;
  return it->second;
}

// The new bytes get a new identity, which open FakeInstalledFile objects read as a change.
void FakePlatform::ReplaceBehind(const std::string& path, std::vector<uint8_t> bytes) {
  files[path] = std::move(bytes);
  identities[path] = nextIdentity++;
}

// A staging file deleted meanwhile is skipped and its rename dropped with the rest.
void FakePlatform::Restart() {
  for (const auto& [staging, installed] : pendingRenames) {
    auto it = files.find(staging);
    if (it == files.end()) continue;  // gone meanwhile: the system skips it
    files[installed] = std::move(it->second);
    files.erase(staging);
  }
  pendingRenames.clear();
}

}  // namespace refontis::test
