// The removal of a download folder's product-code file after the run, on the back-end's real
// code against the model of documented Windows: the folder belongs to a standard user, who may
// turn it into a junction, plant links in it or swap the file between the walk and the removal,
// and between any two of the removal's calls. Nothing but the file the walk saw may go.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "win32_model/job_world.h"

namespace refontis::test::win32_model {
namespace {

const std::wstring kDownloads = L"C:\\Users\\u\\AppData\\Roaming\\Quillane\\Fonts\\Download";
const std::wstring kAdd = kDownloads + L"\\add";
const std::wstring kFile = kAdd + L"\\40101";
const std::string kGivenFile =
    "C:\\Users\\u\\AppData\\Roaming\\Quillane\\Fonts\\Download\\add\\40101";
// Files the user may not delete, which an administrator may.
const std::wstring kVictim = L"C:\\Windows\\System32\\important.dll";
const std::wstring kVictimNamedLikeTheFile = L"C:\\Windows\\System32\\40101";

struct DownloadWorld {
  DocumentedWindows m;
  NodeId folder = 0;
  NodeId file = 0;
  NodeId victim = 0;
  NodeId victimNamedLikeTheFile = 0;
  std::optional<platform::SeenFile> seen;
  size_t walkCalls = 0;  // calls made before the removal starts
};

// Every folder of `path` that is not there yet.
void MakeFolders(DocumentedWindows& m, const std::wstring& path) {
  for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
    m.MakeFolder(path.substr(0, at));
  }
  m.MakeFolder(path);
}

std::unique_ptr<DownloadWorld> MakeDownloadWorld() {
  auto w = std::make_unique<DownloadWorld>();
  MakeFolders(w->m, kAdd);
  w->folder = *w->m.Lookup(kAdd);
  MakeFolders(w->m, L"C:\\Windows\\System32");
  MakeFolders(w->m, L"C:\\Users\\u\\Elsewhere\\add");
  w->file = w->m.MakeFile(kFile, Pattern(1, 64));
  w->victim = w->m.MakeFile(kVictim, Pattern(2, 64));
  w->victimNamedLikeTheFile = w->m.MakeFile(kVictimNamedLikeTheFile, Pattern(3, 64));
  w->m.MakeFile(L"C:\\Users\\u\\Elsewhere\\add\\40101", Pattern(4, 64));
  ModelBinding binding(w->m);
  w->seen = platform::SeeFileWith(ModelFileCalls(), kGivenFile);
  w->m.StartRecording();
  w->walkCalls = w->m.callLog.size();
  return w;
}

bool Remove(DownloadWorld& w) {
  ModelBinding binding(w.m);
  return platform::DeleteSeenFileWith(ModelFileCalls(), *w.seen);
}

// What the removal must never do, as text (empty when it kept to it): remove or change anything
// but the file the walk saw, or leave a handle open.
std::vector<std::string> Broken(DownloadWorld& w) {
  std::vector<std::string> faults;
  for (const Effect& effect : w.m.effects) {
    // Its name in its folder goes, not another name the same file has elsewhere.
    const bool seenName = effect.kind == Effect::kUnlink && effect.dir == w.folder;
    if (effect.node != w.file || (!seenName && effect.kind != Effect::kRead)) {
      faults.push_back("changed node " + std::to_string(effect.node) + " (effect " +
                       std::to_string(effect.kind) + ")");
    }
  }
  if (!w.m.Lookup(kVictim)) faults.push_back("removed " + std::string("important.dll"));
  if (!w.m.Lookup(kVictimNamedLikeTheFile)) faults.push_back("removed System32\\40101");
  if (w.m.OpenCount(Actor::kProgram) != 0) faults.push_back("left a handle open");
  return faults;
}

// The classic redirection: the folder becomes a junction into the object manager, where any user
// may link the file's name to any path. False when the folder could not be moved away.
bool FolderToObjectManager(DocumentedWindows& m) {
  if (!m.RenameAs(Actor::kAttacker, kAdd, kDownloads + L"\\moved")) return false;
  m.MakeLink(kAdd, L"\\RPC Control", kTagMountPoint, true);
  m.MakeObjectLink(L"40101", kVictim);
  return true;
}

struct Attack {
  const char* name;
  // The attacker's step; false when it could not be taken.
  std::function<bool(DocumentedWindows&)> act;
};

std::vector<Attack> Attacks() {
  return {
      {"the folder turned into a junction into the object manager", FolderToObjectManager},
      {"the folder turned into a junction to a system folder",
       [](DocumentedWindows& m) {
         if (!m.RenameAs(Actor::kAttacker, kAdd, kDownloads + L"\\moved")) return false;
         m.MakeLink(kAdd, L"C:\\Windows\\System32", kTagMountPoint, true);
         return true;
       }},
      {"a folder above turned into a junction to a tree of the same shape",
       [](DocumentedWindows& m) {
         if (!m.RenameAs(Actor::kAttacker, kDownloads, kDownloads + L"-old")) return false;
         m.MakeLink(kDownloads, L"C:\\Users\\u\\Elsewhere", kTagMountPoint, true);
         return true;
       }},
      {"the folder swapped for another that holds a second name of the file",
       [](DocumentedWindows& m) {
         if (!m.RenameAs(Actor::kAttacker, kAdd, kDownloads + L"\\moved")) return false;
         m.MakeFolder(kAdd);
         return m.MakeHardLink(kDownloads + L"\\moved\\40101", kFile);
       }},
      {"the file swapped for a symbolic link to a system file",
       [](DocumentedWindows& m) {
         if (!m.RenameAs(Actor::kAttacker, kFile, kAdd + L"\\away")) return false;
         m.MakeLink(kFile, kVictim, kTagSymlink, false);
         return true;
       }},
      {"the file swapped for a hard link to a system file",
       [](DocumentedWindows& m) {
         if (!m.RenameAs(Actor::kAttacker, kFile, kAdd + L"\\away")) return false;
         return m.MakeHardLink(kVictim, kFile);
       }},
  };
}

TEST(Win32DownloadModel, TheFileTheWalkSawIsRemovedThroughItsFolder) {
  auto w = MakeDownloadWorld();
  ASSERT_TRUE(w->seen.has_value());
  EXPECT_TRUE(Remove(*w));
  EXPECT_FALSE(w->m.Lookup(kFile)) << "the product-code file is still there";
  EXPECT_TRUE(w->m.At(w->file).deleted);
  EXPECT_EQ(Join(Broken(*w)), "");
}

// The walk enters a junction to a folder of its own volume; a file met behind one is not the
// maker's download, whatever its name.
TEST(Win32DownloadModel, ALinkTheWalkMeetsIsNeverNoted) {
  DocumentedWindows m;
  MakeFolders(m, L"C:\\Windows\\System32");
  m.MakeFile(kVictim, Pattern(2, 64));
  m.MakeFile(kVictimNamedLikeTheFile, Pattern(3, 64));
  MakeFolders(m, kDownloads);
  m.MakeLink(kAdd, L"C:\\Windows\\System32", kTagMountPoint, true);
  ModelBinding binding(m);
  EXPECT_FALSE(platform::SeeFileWith(ModelFileCalls(), kGivenFile).has_value());
  MakeFolders(m, kDownloads + L"2\\add");
  m.MakeLink(kDownloads + L"2\\add\\40101", kVictim, kTagSymlink, false);
  EXPECT_FALSE(platform::SeeFileWith(
                   ModelFileCalls(),
                   "C:\\Users\\u\\AppData\\Roaming\\Quillane\\Fonts\\Download2\\add\\40101")
                   .has_value());
}

// The attacker acts once, after the walk or before any one of the removal's calls.
TEST(Win32DownloadModel, NothingButTheSeenFileGoesWhateverTheAttackerDoesAndWhen) {
  const size_t plainCalls = [] {
    auto w = MakeDownloadWorld();
    Remove(*w);
    return w->m.callLog.size() - w->walkCalls;
  }();
  ASSERT_GT(plainCalls, 3u);
  for (const Attack& attack : Attacks()) {
    for (size_t at = 0; at <= plainCalls; ++at) {
      auto w = MakeDownloadWorld();
      ASSERT_TRUE(w->seen.has_value());
      bool acted = false;
      if (at == 0) acted = attack.act(w->m);
      const int first = static_cast<int>(w->walkCalls);
      w->m.beforeCall = [&](DocumentedWindows& m, int index, const std::string&) {
        if (at > 0 && index == first + static_cast<int>(at) - 1) acted = attack.act(m);
      };
      const bool removed = Remove(*w);
      w->m.beforeCall = nullptr;
      const auto faults = Broken(*w);
      EXPECT_TRUE(faults.empty()) << attack.name << ", before call " << at << ":" << Join(faults);
      // Before the removal starts the attack always succeeds, and then nothing may go.
      if (at == 0) {
        EXPECT_TRUE(acted) << attack.name;
        EXPECT_FALSE(removed) << attack.name << ": something was removed after the swap";
      }
    }
  }
}

// Once the folder is held, nobody renames it away or puts anything in its place.
TEST(Win32DownloadModel, TheHeldFolderCannotBeMovedWhileTheFileIsRemoved) {
  auto plain = MakeDownloadWorld();
  Remove(*plain);
  const size_t calls = plain->m.callLog.size() - plain->walkCalls;
  for (size_t at = 1; at < calls; ++at) {
    auto w = MakeDownloadWorld();
    const int index = static_cast<int>(w->walkCalls + at);
    bool moved = false;
    w->m.beforeCall = [&](DocumentedWindows& m, int i, const std::string&) {
      if (i == index) moved = m.RenameAs(Actor::kAttacker, kAdd, kDownloads + L"\\moved");
    };
    EXPECT_TRUE(Remove(*w));
    w->m.beforeCall = nullptr;
    EXPECT_FALSE(moved) << "the folder was renamed before call " << at << " ("
                        << w->m.callLog[w->walkCalls + at] << ") of the removal";
  }
}

}  // namespace
}  // namespace refontis::test::win32_model
