// The back-end's real font replacement, driven against a model of what Microsoft documents
// Windows does (Wine locks nothing and grants every right, so it cannot judge this code): every
// call failing in turn, a power cut after every call, an attacker between every two calls, and
// the kinds of files a real machine holds.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "win32_model/job_world.h"

namespace refontis::test::win32_model {
namespace {

// --- Cases with a known outcome ---

struct KnownCase {
  const char* name;
  std::function<void(World&)> adjust;
  int code;
  std::optional<SwapOutcome> outcome;
  const Bytes* fontAfterJob;      // what the installed name holds when the job ends
  const Bytes* fontAfterRestart;  // and after the next start
  // Another process's step before each of the job's calls, by the call's name.
  std::function<void(World&, const std::string&)> during = nullptr;
};

// The font the given path leads to is C:\Secret\font.otf.
void InSecret(World& w) {
  w.folder = *w.m.Lookup(L"C:\\Secret");
  w.font = *w.m.Lookup(L"C:\\Secret\\font.otf");
  w.leftover = 0;
}

TEST(Win32SwapModel, EachKindOfInstalledFontComesToItsDocumentedOutcome) {
  const Bytes* old = &OldFont();
  const Bytes* revised = &RevisedFont();
  auto tagged = [](DWORD tag) {
    return [tag](World& w) {
      w.m.At(w.font).attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
      w.m.At(w.font).reparseTag = tag;
    };
  };
  const KnownCase cases[] = {
      {"an ordinary font", nullptr, 0, SwapOutcome::kReplaced, revised, revised},
      {"a hydrated cloud file", tagged(kTagCloud6), 0, SwapOutcome::kReplaced, revised, revised},
      {"a deduplicated file", tagged(kTagDedup), 0, SwapOutcome::kReplaced, revised, revised},
      {"a file compressed by compact /EXE", tagged(kTagWof), 0, SwapOutcome::kReplaced, revised,
       revised},
      {"a font in a hydrated cloud folder",
       [](World& w) {
         w.m.At(w.folder).attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
         w.m.At(w.folder).reparseTag = kTagCloud6;
       },
       0, SwapOutcome::kReplaced, revised, revised},
      {"a font the System process has loaded", [](World& w) { w.m.LoadFont(kFontPath); }, 0,
       SwapOutcome::kScheduled, old, revised},
      // A scanner that shares everything still keeps the font's name from being replaced; it
      // lets go while the job waits, and the swap is done now, not at a restart.
      {"a font a scanner holds until the job waits once",
       [](World& w) {
         w.m.OpenAs(Actor::kHolder, kFontPath, FILE_READ_DATA | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true);
       },
       0, SwapOutcome::kReplaced, revised, revised,
       [](World& w, const std::string& call) {
         if (call == "Sleep") w.m.CloseAllOf(Actor::kHolder);
       }},
      {"a read-only font", [](World& w) { w.m.At(w.font).attributes |= FILE_ATTRIBUTE_READONLY; },
       10, SwapOutcome::kSwapFailed, old, old},
      // Links in place when the job starts are where the search found the font: the job
      // revises the file they lead to, in its own folder, and leaves the link as it is.
      {"a font reached through a symbolic link in place",
       [](World& w) {
         w.m.RenameAs(Actor::kAttacker, kFontPath, kFolderPath + L"\\font.otf.real");
         w.m.MakeLink(kFontPath, L"C:\\Secret\\font.otf", kTagSymlink, false);
         InSecret(w);
       },
       0, SwapOutcome::kReplaced, revised, revised},
      {"a font whose folder is reached through a junction in place",
       [](World& w) {
         w.m.RenameAs(Actor::kAttacker, kFolderPath, L"C:\\Users\\u\\Fonts.real");
         w.m.MakeLink(kFolderPath, L"C:\\Secret", kTagMountPoint, true);
         InSecret(w);
       },
       0, SwapOutcome::kReplaced, revised, revised},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = MakeWorld(c.adjust);
    const NodeId folder = w->folder;
    if (c.during) {
      w->m.beforeCall = [&](DocumentedWindows&, int, const std::string& call) {
        c.during(*w, call);
      };
    }
    const auto result = RunJob(*w);
    w->m.beforeCall = nullptr;
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.outcome, c.outcome);
    if (c.fontAfterJob) {
      const auto node = w->m.EntryOf(folder, L"font.otf");
      ASSERT_TRUE(node);
      EXPECT_TRUE(w->m.At(*node).data == *c.fontAfterJob);
      if (c.outcome == SwapOutcome::kScheduled) {
        // The staging file stays, verified and durable, for the restart.
        ASSERT_EQ(w->m.delayedRenames.size(), 1u);
        const auto& rename = w->m.delayedRenames[0];
        EXPECT_EQ(w->m.Lookup(rename.to), w->m.Lookup(kFontPath));
        EXPECT_TRUE(rename.replace);
        const auto staged = w->m.Lookup(rename.from);
        ASSERT_TRUE(staged) << "the scheduled staging file is gone";
        EXPECT_TRUE(w->m.At(*staged).durableData == RevisedFont());
      } else {
        EXPECT_TRUE(w->m.delayedRenames.empty());
      }
    }
    EXPECT_EQ(w->m.downloads, 0);
    const auto faults = Judge(*w, result);
    EXPECT_TRUE(faults.empty()) << Join(faults);
    if (c.fontAfterRestart) {
      const auto node = w->m.EntryOf(folder, L"font.otf");
      ASSERT_TRUE(node);
      EXPECT_TRUE(w->m.At(*node).data == *c.fontAfterRestart);
    }
    // Nothing outside the folder changed.
    if (folder != *w->m.Lookup(L"C:\\Secret")) {
      ASSERT_TRUE(w->m.Lookup(L"C:\\Secret\\font.otf"));
      EXPECT_TRUE(w->m.At(*w->m.Lookup(L"C:\\Secret\\font.otf")).data == OldFont());
    }
  }
}

TEST(Win32SwapModel, TheRevisedFontTakesTheInstalledFilesSecurityAndAttributes) {
  auto w = MakeWorld();
  const auto result = RunJob(*w);
  ASSERT_EQ(result.outcome, SwapOutcome::kReplaced);
  const auto node = w->m.EntryOf(w->folder, L"font.otf");
  ASSERT_TRUE(node);
  ASSERT_NE(*node, w->font) << "the installed file was written in place";
  const Node& now = w->m.At(*node);
  EXPECT_EQ(now.security.owner, w->fontSecurity.owner);
  EXPECT_EQ(now.security.group, w->fontSecurity.group);
  EXPECT_EQ(now.security.protectedDacl, w->fontSecurity.protectedDacl);
  EXPECT_EQ(now.security.aces, w->fontSecurity.aces);
  const DWORD carried = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                        FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  EXPECT_EQ(now.attributes & carried, w->fontAttributes & carried);
}

// --- Every call failing in turn ---

// The errors the real calls give when they fail (transient: a scanner, a full disk that a
// retry may find freed; persistent: a denied right, a broken device).
const std::map<std::string, std::vector<DWORD>>& ErrorsOfCalls() {
  static const std::map<std::string, std::vector<DWORD>> errors = {
      {"NtCreateFile", {0xC0000043 /*SHARING_VIOLATION*/, 0xC0000022 /*ACCESS_DENIED*/}},
      {"NtSetInformationFile", {0xC0000022 /*ACCESS_DENIED*/, 0xC0000185 /*IO_DEVICE_ERROR*/}},
      {"CreateFileW", {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED}},
      {"GetFileInformationByHandle", {ERROR_IO_DEVICE}},
      {"GetFileInformationByHandleEx", {ERROR_INVALID_PARAMETER}},
      {"SetFileInformationByHandle", {ERROR_ACCESS_DENIED}},
      {"ReadFile", {ERROR_IO_DEVICE}},
      {"WriteFile", {ERROR_DISK_FULL}},
      {"FlushFileBuffers", {ERROR_IO_DEVICE}},
      {"SetFilePointerEx", {ERROR_INVALID_PARAMETER}},
      {"GetFileSizeEx", {ERROR_IO_DEVICE}},
      {"GetSecurityInfo", {ERROR_ACCESS_DENIED}},
      {"SetSecurityInfo", {ERROR_ACCESS_DENIED, ERROR_INVALID_OWNER}},
      {"MoveFileExW", {ERROR_ACCESS_DENIED}},
      {"RegGetValueW", {ERROR_ACCESS_DENIED}},
      {"GetFinalPathNameByHandleW", {ERROR_PATH_NOT_FOUND}},
      {"FindFirstFileW", {ERROR_ACCESS_DENIED}},
      {"FindNextFileW", {ERROR_IO_DEVICE}},
  };
  return errors;
}

TEST(Win32SwapModel, EveryCallFailingInTurnLeavesTheOldOrTheRevisedFontAndNothingElse) {
  int runs = 0;
  for (const auto& machine : kMachines) {
    const auto calls = CallsOfAPlainJob(machine.adjust);
    ASSERT_FALSE(calls.empty()) << "the job made no file call through the table";
    std::map<std::string, int> seen;
    for (const auto& call : calls) {
      const int occurrence = ++seen[call];
      const auto errors = ErrorsOfCalls().find(call);
      if (errors == ErrorsOfCalls().end()) continue;  // calls that cannot fail on a valid handle
      for (const DWORD error : errors->second) {
        for (const bool persistent : {false, true}) {
          SCOPED_TRACE(std::string(machine.name) + ": " + call + " #" + std::to_string(occurrence) +
                       " fails with " + std::to_string(error) +
                       (persistent ? " from then on" : " once"));
          auto w = MakeWorld(machine.adjust);
          w->m.faults = {{call, occurrence, persistent, error}};
          const auto result = RunJob(*w);
          const auto faults = Judge(*w, result);
          EXPECT_TRUE(faults.empty()) << Join(faults);
          ++runs;
        }
      }
    }
  }
  EXPECT_GT(runs, 20);
}

// --- A power cut after every call ---

TEST(Win32SwapModel, APowerCutAfterAnyCallKeepsTheWholeOldOrTheWholeRevisedFont) {
  for (const auto& machine : kMachines) {
    SCOPED_TRACE(machine.name);
    auto w = MakeWorld(machine.adjust);
    std::vector<std::string> faults;
    int cuts = 0;
    w->m.beforeCall = [&](DocumentedWindows&, int index, const std::string& call) {
      for (const auto& fault : PowerCutFaults(*w)) {
        faults.push_back("before call " + std::to_string(index) + " (" + call + "): " + fault);
      }
      ++cuts;
    };
    const auto result = RunJob(*w);
    w->m.beforeCall = nullptr;
    for (const auto& fault : PowerCutFaults(*w)) faults.push_back("after the job: " + fault);
    EXPECT_EQ(result.code, 0);
    EXPECT_GT(cuts, 5);
    EXPECT_TRUE(faults.empty()) << Join(faults);
    // And the state the program leaves durable is the one it reported.
    const auto states = w->m.PowerCutStates();
    const auto last = w->m.DurableContentAt(states.back(), w->folder, L"font.otf");
    EXPECT_TRUE(last == RevisedFont());
  }
}

// --- An attacker between every two calls ---

const DWORD kShareModes[] = {0,
                             FILE_SHARE_READ,
                             FILE_SHARE_WRITE,
                             FILE_SHARE_DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_DELETE,
                             FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};

// The classic redirection of a path-based step: the folder becomes a junction into the object
// manager, where the user links each staging name to a file of their own and the font's name to
// a file they may not write. Nothing when the folder cannot be renamed.
void FolderToObjectManager(World& w) {
  const std::vector<std::wstring> staged = StagingNames(w);
  if (!w.m.RenameAs(Actor::kAttacker, kFolderPath, L"C:\\Users\\u\\Moved")) return;
  w.m.MakeLink(kFolderPath, L"\\RPC Control", kTagMountPoint, true);
  w.m.MakeFile(L"C:\\Users\\u\\mine.otf", Pattern(9, 100));
  for (const auto& name : staged) w.m.MakeObjectLink(name, L"C:\\Users\\u\\mine.otf");
  w.m.MakeObjectLink(L"font.otf", L"C:\\Secret\\font.otf");
}

std::vector<Attack> Attacks() {
  std::vector<Attack> attacks;
  attacks.push_back(FolderSwappedForAJunctionToTheSameFont());
  attacks.push_back({"the folder swapped for a junction into the object manager",
                     Once([](World& w) { FolderToObjectManager(w); }),
                     {}});
  attacks.push_back({"the user's folder above swapped for a junction",
                     Once([](World& w) {
                       if (w.m.RenameAs(Actor::kAttacker, L"C:\\Users\\u", L"C:\\Users\\u2")) {
                         w.m.MakeLink(L"C:\\Users\\u", L"C:\\Secret2", kTagMountPoint, true);
                       }
                     }),
                     {}});
  attacks.push_back(FontSwappedForASymbolicLinkElsewhere());
  attacks.push_back({"the font swapped for a hard link to a copy elsewhere",
                     Once([](World& w) {
                       if (w.m.RenameAs(Actor::kAttacker, kFontPath, kFolderPath + L"\\away")) {
                         w.m.MakeHardLink(L"C:\\Secret\\font.otf", kFontPath);
                       }
                     }),
                     {L"away"}});
  attacks.push_back({"the font swapped for another copy",
                     Once([](World& w) {
                       if (w.m.RenameAs(Actor::kAttacker, kFontPath, kFolderPath + L"\\away")) {
                         w.m.MakeFile(kFontPath, OldFont());
                       }
                     }),
                     {L"away"}});
  struct Holder {
    const char* what;
    ACCESS_MASK access;
  };
  const Holder holders[] = {{"a reader", FILE_READ_DATA},
                            {"a writer", FILE_READ_DATA | FILE_WRITE_DATA},
                            {"a mover", DELETE}};
  for (const auto& holder : holders) {
    for (const DWORD share : kShareModes) {
      const std::string mode = " sharing " + std::to_string(share);
      const ACCESS_MASK access = holder.access | SYNCHRONIZE;
      attacks.push_back(
          {std::string(holder.what) + " holding the font" + mode,
           Once([=](World& w) { w.m.OpenAs(Actor::kHolder, kFontPath, access, share, true); }),
           {}});
      attacks.push_back(
          {std::string(holder.what) + " holding the folder" + mode,
           Once([=](World& w) { w.m.OpenAs(Actor::kHolder, kFolderPath, access, share, true); }),
           {}});
    }
  }
  // A scanner that opens the font, or any new staging file, and lets go three calls later.
  attacks.push_back({"a scanner holding the font for three calls",
                     [](World& w, int index, int start) {
                       if (index == start) {
                         w.m.OpenAs(Actor::kHolder, kFontPath, FILE_READ_DATA | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, true);
                       }
                       if (index == start + 3) w.m.CloseAllOf(Actor::kHolder);
                     },
                     {}});
  attacks.push_back(
      {"a scanner holding each new staging file for three calls",
       [](World& w, int index, int start) {
         if (index >= start && index < start + 3) {
           for (const auto& name : StagingNames(w)) {
             w.m.OpenAs(Actor::kHolder, kFolderPath + L"\\" + name, FILE_READ_DATA | SYNCHRONIZE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false);
           }
         }
         if (index == start + 3) w.m.CloseAllOf(Actor::kHolder);
       },
       {}});
  return attacks;
}

TEST(Win32SwapModel, AnAttackerBetweenAnyTwoCallsChangesNothingOutsideTheFontsFolder) {
  int runs = 0;
  for (const auto& machine : kMachines) {
    const size_t calls = CallsOfAPlainJob(machine.adjust).size();
    ASSERT_GT(calls, 3u);
    for (const auto& attack : Attacks()) {
      // From after the first call: a swap before the job starts is the machine it finds.
      for (int start = 1; start < static_cast<int>(calls); ++start) {
        SCOPED_TRACE(std::string(machine.name) + ", " + attack.name + ", before call " +
                     std::to_string(start));
        auto w = MakeWorld(machine.adjust);
        w->m.beforeCall = [&](DocumentedWindows&, int index, const std::string&) {
          attack.step(*w, index, start);
        };
        const auto result = RunJob(*w);
        w->m.beforeCall = nullptr;
        const auto faults = Judge(*w, result, Attacked{attack.names});
        EXPECT_TRUE(faults.empty()) << Join(faults);
        // The copies the user may not write are as they were.
        for (const wchar_t* path : {L"C:\\Secret\\font.otf", L"C:\\Secret2\\Fonts\\font.otf"}) {
          const auto node = w->m.Lookup(path);
          ASSERT_TRUE(node) << "gone: " << std::string(path, path + wcslen(path));
          EXPECT_TRUE(w->m.At(*node).data == OldFont());
          EXPECT_FALSE(w->m.At(*node).createdByProgram);
        }
        ++runs;
      }
    }
  }
  EXPECT_GT(runs, 100);
}

// The swap at the next start is carried out by path, by the system, after the job has let go
// of the folder: a user who made the job leave the swap to the restart (by holding the font
// without sharing deletion) may redirect that path meanwhile.
// Between the job and the restart nothing holds the folder: a user may swap it for a junction
// into the object manager's namespace, with links naming the staging file and the font. Those
// links die with the user's session, before the system's renames run at the next start.
TEST(Win32SwapModel, AScheduledSwapCannotBeLedOutOfTheFolderBeforeTheRestart) {
  HANDLE holder = INVALID_HANDLE_VALUE;
  auto w = MakeWorld([&](World& world) {
    holder = world.m.OpenAs(Actor::kAttacker, kFontPath, FILE_READ_DATA | SYNCHRONIZE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, true);
  });
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const auto result = RunJob(*w);
  ASSERT_EQ(result.outcome, SwapOutcome::kScheduled);
  w->m.CloseAs(holder);
  FolderToObjectManager(*w);
  ASSERT_TRUE(w->m.Lookup(kFolderPath, false)) << "the folder was not swapped";
  const auto faults = Judge(*w, result, Attacked{});
  EXPECT_TRUE(faults.empty()) << Join(faults);
  const auto secret = w->m.Lookup(L"C:\\Secret\\font.otf");
  ASSERT_TRUE(secret);
  EXPECT_FALSE(w->m.At(*secret).data == Pattern(9, 100))
      << "a user's file replaced one they may not write";
}

}  // namespace
}  // namespace refontis::test::win32_model
