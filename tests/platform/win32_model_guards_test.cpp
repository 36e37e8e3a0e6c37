// The guards of the back-end's swap, each made visible on the model of documented Windows: the
// holds on the folder and the staging file refuse every other process at every call, no name
// the program opens in the held folder is followed when it is a link, the volume decides
// whether a font may be swapped at all, identities stay unique where indexes are reused, and
// the owner of a font is carried over only with the restore privilege, dropped at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "win32_model/job_world.h"
// After the model's <windows.h>.
#include <sddl.h>

namespace refontis::test::win32_model {
namespace {

// --- Holds ---

// Before every call, another process tries to rename, delete and replace the folder and every
// staging file the program holds: each try must be refused while the program holds it.
TEST(Win32ModelGuards, TheHeldFolderAndTheStagingFileRefuseEveryOtherProcessAtEveryCall) {
  for (const auto& machine : kMachines) {
    auto w = MakeWorld(machine.adjust);
    w->m.MakeFile(L"C:\\Users\\u\\decoy.otf", Pattern(7, 64));
    w->m.MakeFolder(L"C:\\Users\\u\\Decoy");
    std::vector<std::string> faults;
    int folderTries = 0, stagingTries = 0;
    w->m.beforeCall = [&](DocumentedWindows& m, int index, const std::string& call) {
      const auto held = m.OpenedBy(Actor::kProgram);
      const std::string at = " before call " + std::to_string(index) + " (" + call + ")";
      if (std::count(held.begin(), held.end(), w->folder) != 0) {
        ++folderTries;
        if (m.RenameAs(Actor::kAttacker, kFolderPath, L"C:\\Users\\u\\Moved")) {
          faults.push_back("the held folder was renamed" + at);
        }
        if (m.DeleteAs(Actor::kAttacker, kFolderPath)) {
          faults.push_back("the held folder was deleted" + at);
        }
        if (m.ReplaceAs(Actor::kAttacker, L"C:\\Users\\u\\Decoy", kFolderPath)) {
          faults.push_back("the held folder was replaced" + at);
        }
      }
      std::vector<std::wstring> staging;
      for (const auto& [key, entry] : m.Live().at(w->folder)) {
        if (IsOurStaging(entry.name) && m.At(entry.node).createdByProgram &&
            std::count(held.begin(), held.end(), entry.node) != 0) {
          staging.push_back(entry.name);
        }
      }
      for (const auto& name : staging) {
        ++stagingTries;
        const std::wstring path = kFolderPath + L"\\" + name;
        if (m.RenameAs(Actor::kAttacker, path, kFolderPath + L"\\moved")) {
          faults.push_back("the staging file was renamed" + at);
        }
        if (m.DeleteAs(Actor::kAttacker, path))
          faults.push_back("the staging file was deleted" + at);
        if (m.ReplaceAs(Actor::kAttacker, L"C:\\Users\\u\\decoy.otf", path)) {
          faults.push_back("the staging file was replaced" + at);
        }
      }
    };
    const auto result = RunJob(*w);
    w->m.beforeCall = nullptr;
    EXPECT_EQ(result.code, 0);
    // The premise: the tries came while the program held each of them.
    EXPECT_GT(folderTries, 10);
    EXPECT_GT(stagingTries, 3);
    EXPECT_TRUE(faults.empty()) << Join(faults);
  }
}

// --- Links under every name the program opens in the held folder ---

TEST(Win32ModelGuards, ALinkPlantedUnderAnyNameTheProgramOpensInTheFolderIsNeverFollowed) {
  // The names the program opens relative to the held folder, a leftover staging file's among
  // them.
  std::set<std::wstring> names;
  {
    auto w = MakeWorld();
    RunJob(*w);
    names.insert(w->m.relativeNames.begin(), w->m.relativeNames.end());
  }
  ASSERT_TRUE(names.count(L"font.otf"));
  ASSERT_TRUE(names.count(L"font.otf.1690000000123.rfxstage")) << "the leftover was not opened";
  const size_t calls = CallsOfAPlainJob().size();
  int runs = 0, plantedRuns = 0;
  for (const auto& name : names) {
    for (const bool junction : {false, true}) {
      // From after the first call: a link in place before the job starts is where the search
      // found the font.
      for (int start = 1; start < static_cast<int>(calls); ++start) {
        SCOPED_TRACE(Narrow(name) + (junction ? ", a junction" : ", a symbolic link") +
                     ", planted before call " + std::to_string(start));
        auto w = MakeWorld();
        const std::wstring path = kFolderPath + L"\\" + name;
        bool done = false;
        std::optional<NodeId> planted;
        w->m.beforeCall = [&](DocumentedWindows& m, int index, const std::string&) {
          if (index != start) return;
          const bool taken = m.EntryOf(w->folder, name).has_value();
          if (taken && !m.RenameAs(Actor::kAttacker, path, path + L".away")) return;
          const wchar_t* target = junction              ? L"C:\\Secret"
                                  : name == L"font.otf" ? L"C:\\Secret\\font.otf"
                                                        : L"C:\\Secret\\keep.dat";
          const NodeId link =
              m.MakeLink(path, target, junction ? kTagMountPoint : kTagSymlink, junction);
          // A link under a staging name is a leftover like any other: it goes itself.
          if (IsOurStaging(name)) planted = link;
          done = true;
        };
        const auto result = RunJob(*w);
        w->m.beforeCall = nullptr;
        plantedRuns += done;
        EXPECT_EQ(w->m.relativeOpensFollowed, 0) << "a relative open followed the link";
        auto faults = Judge(*w, result, Attacked{{name, name + L".away"}});
        if (planted) {
          std::erase(faults, "removed a name of a file it did not create: node " +
                                 std::to_string(*planted) + " (" + Narrow(name) + ")");
        }
        EXPECT_TRUE(faults.empty()) << Join(faults);
        const auto keep = w->m.Lookup(L"C:\\Secret\\keep.dat");
        ASSERT_TRUE(keep) << "a file the link led to is gone";
        EXPECT_TRUE(w->m.At(*keep).data == Pattern(5, 64));
        ++runs;
      }
    }
  }
  EXPECT_GT(plantedRuns, runs / 2);
}

// --- The volume ---

TEST(Win32ModelGuards, OnlyAVolumeWhoseRenameIsOneLoggedStepHasItsFontsSwapped) {
  struct Case {
    const wchar_t* fileSystem;
    int code;
  };
  const Case cases[] = {{L"NTFS", 0}, {L"ReFS", 0}, {L"FAT32", 10}, {L"exFAT", 10}, {L"FAT", 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.fileSystem));
    auto w = MakeWorld([&](World& world) { world.m.SetFileSystem(L'C', c.fileSystem); });
    std::vector<std::string> cuts;
    w->m.beforeCall = [&](DocumentedWindows&, int index, const std::string&) {
      for (const auto& f : PowerCutFaults(*w)) cuts.push_back(std::to_string(index) + ": " + f);
    };
    const auto result = RunJob(*w);
    w->m.beforeCall = nullptr;
    EXPECT_EQ(result.code, c.code);
    for (const auto& f : PowerCutFaults(*w)) cuts.push_back("after the job: " + f);
    EXPECT_TRUE(cuts.empty()) << Join(cuts);
    const auto node = w->m.EntryOf(w->folder, L"font.otf");
    ASSERT_TRUE(node);
    EXPECT_TRUE(w->m.At(*node).data == (c.code == 0 ? RevisedFont() : OldFont()));
    if (c.code != 0) {
      // Left as it is: not even a staging file was written.
      for (const auto& e : w->m.effects) {
        EXPECT_NE(e.kind, Effect::kWrite) << "wrote on a volume it does not swap on";
      }
    }
    const auto faults = Judge(*w, result);
    EXPECT_TRUE(faults.empty()) << Join(faults);
  }
}

TEST(Win32ModelGuards, FatReplacesANameInTwoUnloggedStepsSoACutBetweenThemLosesTheName) {
  for (const wchar_t* fileSystem : {L"FAT32", L"exFAT", L"NTFS"}) {
    SCOPED_TRACE(Narrow(fileSystem));
    auto w = MakeWorld([&](World& world) {
      world.m.SetFileSystem(L'C', fileSystem);
      world.m.MakeFile(kFolderPath + L"\\new.tmp", RevisedFont());
    });
    ASSERT_TRUE(w->m.ReplaceAs(Actor::kSystem, kFolderPath + L"\\new.tmp", kFontPath));
    const auto faults = PowerCutFaults(*w);
    if (std::wstring(fileSystem) == L"NTFS") {
      EXPECT_TRUE(faults.empty()) << Join(faults);
    } else {
      ASSERT_EQ(faults.size(), 1u) << Join(faults);
      EXPECT_NE(faults[0].find("empty"), std::string::npos) << faults[0];
    }
  }
}

TEST(Win32ModelGuards, AVolumeThatCannotBeToldLeavesTheFontAsItIs) {
  auto w = MakeWorld();
  w->m.faults = {{"GetVolumeInformationByHandleW", 1, true, ERROR_ACCESS_DENIED}};
  const auto result = RunJob(*w);
  EXPECT_EQ(result.code, 10);
  EXPECT_TRUE(w->m.At(w->font).data == OldFont());
  const auto faults = Judge(*w, result);
  EXPECT_TRUE(faults.empty()) << Join(faults);
}

// --- Identities where file indexes are reused ---

// The font deleted and a copy of it created under its name takes the freed index: on NTFS with
// a new sequence number, on ReFS with the same 64-bit index (only its 128-bit ID differs).
TEST(Win32ModelGuards, AFileThatReusesTheFontsIndexIsNeverTakenForTheFont) {
  for (const wchar_t* fileSystem : {L"NTFS", L"ReFS"}) {
    const auto adjust = [&](World& world) { world.m.SetFileSystem(L'C', fileSystem); };
    const size_t calls = CallsOfAPlainJob(adjust).size();
    int reused = 0;
    for (int start = 1; start < static_cast<int>(calls); ++start) {
      SCOPED_TRACE(Narrow(fileSystem) + ", before call " + std::to_string(start));
      auto w = MakeWorld(adjust);
      const uint32_t index = w->m.At(w->font).fileIndex;
      w->m.beforeCall = [&](DocumentedWindows& m, int i, const std::string&) {
        // Only a font nobody holds goes at once with its name (and its index).
        const auto held = m.OpenedBy(Actor::kProgram);
        if (i != start || std::count(held.begin(), held.end(), w->font) != 0 ||
            !m.DeleteAs(Actor::kAttacker, kFontPath)) {
          return;
        }
        if (!m.CreateAs(Actor::kAttacker, kFontPath, OldFont())) return;
        reused += m.At(*m.EntryOf(w->folder, L"font.otf")).fileIndex == index;
      };
      const auto result = RunJob(*w);
      w->m.beforeCall = nullptr;
      const auto faults = Judge(*w, result, Attacked{});
      EXPECT_TRUE(faults.empty()) << Join(faults);
    }
    // The premise: the new file did take the font's index.
    EXPECT_GT(reused, 0) << Narrow(fileSystem);
  }
}

// --- The owner, and the restore privilege ---

TEST(Win32ModelGuards, TheOwnerRuleNeedsTheRestorePrivilegeForAnyOtherOwner) {
  auto w = MakeWorld();
  ModelBinding binding(w->m);
  const auto& calls = ModelFileCalls();
  HANDLE file = w->m.OpenAs(Actor::kProgram, kFontPath, WRITE_OWNER | SYNCHRONIZE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  for (const std::wstring& owner : {kStandardUser, kTrustedInstaller, kAdministrators}) {
    SCOPED_TRACE(Narrow(owner));
    PSID sid = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(owner.c_str(), &sid));
    const bool own = owner == kAdministrators;
    EXPECT_EQ(calls.setSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, sid, nullptr,
                                    nullptr, nullptr),
              own ? ERROR_SUCCESS : ERROR_INVALID_OWNER);
    HANDLE token = nullptr;
    LUID restore{};
    ASSERT_TRUE(calls.openProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
    ASSERT_TRUE(calls.lookupPrivilegeValueW(nullptr, L"SeRestorePrivilege", &restore));
    TOKEN_PRIVILEGES on{1, {{restore, SE_PRIVILEGE_ENABLED}}};
    ASSERT_TRUE(calls.adjustTokenPrivileges(token, FALSE, &on, 0, nullptr, nullptr));
    EXPECT_EQ(calls.setSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, sid, nullptr,
                                    nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(w->m.At(w->font).security.owner, owner);
    TOKEN_PRIVILEGES off{1, {{restore, 0}}};
    ASSERT_TRUE(calls.adjustTokenPrivileges(token, FALSE, &off, 0, nullptr, nullptr));
    calls.closeHandle(token);
    LocalFree(sid);
  }
  w->m.CloseAs(file);
}

TEST(Win32ModelGuards, TheFontKeepsItsOwnerAndThePrivilegeIsDroppedRightAfter) {
  struct Case {
    const char* name;
    std::wstring owner;
    bool adminsMayChange;
    int code;
  };
  const Case cases[] = {
      {"owned by Administrators", kAdministrators, true, 0},
      {"owned by the user who installed it", kStandardUser, true, 0},
      {"owned by TrustedInstaller, Administrators may change it", kTrustedInstaller, true, 0},
      {"owned by TrustedInstaller, Administrators may only read it", kTrustedInstaller, false, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = MakeWorld([&](World& world) {
      Security security = world.m.At(world.font).security;
      security.owner = c.owner;
      world.m.SetSecurity(world.font, security);
      world.fontSecurity = world.m.At(world.font).security;
      world.m.At(world.font).rights.adminsChange = c.adminsMayChange;
    });
    const auto result = RunJob(*w);
    EXPECT_EQ(result.code, c.code);
    const auto node = w->m.EntryOf(w->folder, L"font.otf");
    ASSERT_TRUE(node);
    EXPECT_EQ(w->m.At(*node).security.owner, c.owner);
    EXPECT_TRUE(w->m.At(*node).data == (c.code == 0 ? RevisedFont() : OldFont()));
    EXPECT_FALSE(w->m.restoreEnabled) << "the restore privilege was left enabled";
    for (const auto& call : w->m.callsWhileRestoreEnabled) {
      EXPECT_TRUE(call == "SetSecurityInfo" || call == "AdjustTokenPrivileges")
          << call << " ran with the restore privilege enabled";
    }
    if (c.code == 0) {
      EXPECT_TRUE(std::count(w->m.callsWhileRestoreEnabled.begin(),
                             w->m.callsWhileRestoreEnabled.end(), "SetSecurityInfo"))
          << "the owner was set without the restore privilege";
    }
    const auto faults = Judge(*w, result);
    EXPECT_TRUE(faults.empty()) << Join(faults);
  }
}

// --- Rights: create-only folders ---

TEST(Win32ModelGuards, InACreateOnlyFolderAUserAddsFilesButChangesNoneOfOthers) {
  auto w = MakeWorld([](World& world) {
    for (const wchar_t* folder : {L"C:\\ProgramData", L"C:\\Windows", L"C:\\Windows\\Temp"}) {
      const NodeId id = world.m.MakeFolder(folder);
      world.m.At(id).rights.usersChange = false;
      world.m.At(id).rights.usersCreate = std::wstring(folder) != L"C:\\Windows";
    }
    for (const wchar_t* file : {L"C:\\ProgramData\\admin.log", L"C:\\Windows\\Temp\\admin.log"}) {
      world.m.At(world.m.MakeFile(file, Pattern(6, 32))).rights.usersChange = false;
    }
  });
  for (const std::wstring folder : {L"C:\\ProgramData", L"C:\\Windows\\Temp"}) {
    SCOPED_TRACE(Narrow(folder));
    EXPECT_TRUE(w->m.CreateAs(Actor::kAttacker, folder + L"\\mine.log", Pattern(8, 8)));
    EXPECT_TRUE(w->m.RenameAs(Actor::kAttacker, folder + L"\\mine.log", folder + L"\\mine2.log"))
        << "a user may rename their own file";
    EXPECT_FALSE(w->m.DeleteAs(Actor::kAttacker, folder + L"\\admin.log"));
    EXPECT_FALSE(w->m.RenameAs(Actor::kAttacker, folder + L"\\admin.log", folder + L"\\x.log"));
    EXPECT_FALSE(
        w->m.ReplaceAs(Actor::kAttacker, folder + L"\\mine2.log", folder + L"\\admin.log"));
    EXPECT_EQ(w->m.OpenAs(Actor::kAttacker, folder + L"\\admin.log", FILE_APPEND_DATA | SYNCHRONIZE,
                          FILE_SHARE_READ, false),
              INVALID_HANDLE_VALUE);
    EXPECT_FALSE(w->m.RenameAs(Actor::kAttacker, folder, L"C:\\Users\\u\\taken"));
  }
  EXPECT_FALSE(w->m.CreateAs(Actor::kAttacker, L"C:\\Windows\\mine.dll", Pattern(8, 8)));
  EXPECT_TRUE(w->m.CreateAs(Actor::kProgram, L"C:\\Windows\\ours.dat", Pattern(8, 8)));
}

}  // namespace
}  // namespace refontis::test::win32_model
