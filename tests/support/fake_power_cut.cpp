// The fake platform's disk as a power cut leaves it: synced data and synced folder entries.
#include "support/fake_platform.h"

namespace refontis::test {

// Models what a power cut would leave on the fake disk: a file's bytes count only once synced
// under its identity, and a path counts only once its folder entry is synced. The platform's calls
// invoke Called, which takes a single AfterPowerCut picture when the count passes cutAfterCall.
// MakeAllDurable marks the current files as already on disk; it clears old entries but leaves old
// identities' data in place. IdentityOf may hand out new identities here.
void FakePlatform::MakeAllDurable() {
  durableEntries.clear();
  for (const auto& [path, bytes] : files) {
    const uint64_t identity = IdentityOf(path);
    durableData[identity] = bytes;
    durableEntries[path] = identity;
  }
}

// A path whose identity has no durable data maps to nullopt, meaning its content after a cut is
// unknown.
FakePlatform::CutPicture FakePlatform::AfterPowerCut() const {
  CutPicture picture;
  for (const auto& [path, identity] : durableEntries) {
    const auto data = durableData.find(identity);
    picture[path] = data == durableData.end() ? std::nullopt : std::optional(data->second);
  }
  return picture;
}

// The picture is taken at the start of call number cutAfterCall + 1, so it shows the state after
// cutAfterCall calls. With 2, the third call takes it. The default of -1 never matches, because
// the count starts at 1, and the picture is taken only once.
void FakePlatform::Called() {
  if (++calls == cutAfterCall + 1) afterCut = AfterPowerCut();
}

// Paths with no file are ignored.
void FakePlatform::SyncedData(const std::string& path) {
  const auto it = files.find(path);
  if (it != files.end()) durableData[IdentityOf(path)] = it->second;
}

// Dropping the identity's data makes AfterPowerCut report nullopt for every entry that points at
// it.
void FakePlatform::UnsyncedData(const std::string& path) {
  if (files.count(path) != 0) durableData.erase(IdentityOf(path));
}

void FakePlatform::SyncedEntry(const std::string& path, uint64_t identity) {
  durableEntries[path] = identity;
}

}  // namespace refontis::test
