// The whole update job (UpdateFont) on the model of documented Windows: the revised font leaves
// the process only into the staging file of the held folder, every check compares content
// through that folder, a swap left to the next start keeps its promise across later runs, and
// an attacker acting before any call, in the temporary folder too, gets nothing written outside
// the font's folder and never a font under the installed name other than the old or the revised.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/pending_renames.h"
#include "search/product_patches.h"
#include "update/safe_replace.h"
#include "win32_model/update_job_world.h"

namespace refontis::test::win32_model {
namespace {

// The machine with a temporary folder where every user may create files.
std::unique_ptr<World> MakeJobWorld(const std::function<void(World&)>& adjust = {}) {
  return MakeWorld([&](World& w) {
    w.m.MakeFolder(L"C:\\Users\\u\\AppData");
    w.m.MakeFolder(L"C:\\Users\\u\\AppData\\Local");
    w.m.MakeFolder(kTempFolderPath);
    if (adjust) adjust(w);
  });
}

// The program made no entry in the temporary folder and took none away.
std::vector<std::string> TempFolderFaults(const World& w) {
  std::vector<std::string> faults;
  const auto temp = w.m.Lookup(kTempFolderPath);
  if (!temp) return {"the temporary folder is gone"};
  for (const auto& e : w.m.effects) {
    if ((e.kind == Effect::kLink || e.kind == Effect::kUnlink) && e.dir == *temp) {
      faults.push_back("the job changed " + Narrow(e.name) + " in the temporary folder");
    }
  }
  return faults;
}

TEST(Win32UpdateJobModel, TheWholeJobRevisesTheFontThroughItsFolderAlone) {
  for (const auto& machine : kMachines) {
    SCOPED_TRACE(machine.name);
    auto w = MakeJobWorld(machine.adjust);
    const bool loaded = machine.adjust != nullptr;
    const WholeJob job = RunWholeJob(*w);
    EXPECT_EQ(job.code, 0);
    EXPECT_EQ(job.scheduled, loaded);
    const auto node = w->m.EntryOf(w->folder, L"font.otf");
    ASSERT_TRUE(node);
    EXPECT_TRUE(w->m.At(*node).data == (loaded ? OldFont() : RevisedFont()));
    const auto temp = TempFolderFaults(*w);
    EXPECT_TRUE(temp.empty()) << Join(temp);
    const auto faults = Judge(*w, AsJobResult(job));
    EXPECT_TRUE(faults.empty()) << Join(faults);
    EXPECT_TRUE(w->m.At(*w->m.EntryOf(w->folder, L"font.otf")).data == RevisedFont());
  }
}

// A power cut before any call of the whole job, the restore's calls included (the read-back
// finding other bytes makes the original go back), keeps the whole old or the whole revised font.
TEST(Win32UpdateJobModel, APowerCutBeforeAnyCallOfTheWholeJobKeepsAWholeFont) {
  struct CutCase {
    const char* name;
    std::function<void(World&)> adjust;
    std::function<void(DocumentedWindows&)> during;
    int code;
  };
  const CutCase cases[] = {
      {"an ordinary font", nullptr, nullptr, 0},
      {"a font the System process has loaded", [](World& w) { w.m.LoadFont(kFontPath); }, nullptr,
       0},
      // The file renamed in gives other bytes back (a faulty medium): the original goes back.
      {"a read-back that finds other bytes", nullptr,
       [](DocumentedWindows& m) {
         const auto now = m.EntryOf(m.Lookup(kFolderPath).value(), L"font.otf");
         if (now && m.At(*now).createdByProgram && m.At(*now).data == RevisedFont()) {
           m.At(*now).data.back() ^= 0xFF;
         }
       },
       13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = MakeJobWorld(c.adjust);
    std::vector<std::string> faults;
    int cuts = 0;
    w->m.beforeCall = [&](DocumentedWindows& m, int index, const std::string& call) {
      for (const auto& fault : PowerCutFaults(*w)) {
        faults.push_back("before call " + std::to_string(index) + " (" + call + "): " + fault);
      }
      ++cuts;
      if (c.during) c.during(m);
    };
    const WholeJob job = RunWholeJob(*w);
    w->m.beforeCall = nullptr;
    EXPECT_EQ(job.code, c.code);
    EXPECT_GT(cuts, 10);
    const auto node = w->m.EntryOf(w->folder, L"font.otf");
    ASSERT_TRUE(node);
    EXPECT_TRUE(w->m.At(*node).data == (c.code == 0 && !job.scheduled ? RevisedFont() : OldFont()));
    for (const auto& fault : PowerCutFaults(*w)) faults.push_back("after the job: " + fault);
    EXPECT_TRUE(faults.empty()) << Join(faults);
  }
}

// The swap left to the next start: the staging file takes the font's security descriptor and
// attributes before the system is asked, a later run before the restart (one that stops before
// its own swap, and one that leaves its swap to the restart too) keeps it, the restart puts the
// revised font in place, and a run after it finds nothing to do.
TEST(Win32UpdateJobModel, AScheduledSwapKeepsItsPromiseAcrossRunsAndTheRestart) {
  struct SecondRun {
    const char* name;
    int stopAt;
    int code;
    size_t pending;
  };
  const SecondRun cases[] = {
      {"a second run that stops before its swap", 40, 6, 1},
      {"a second run that leaves its swap to the restart too", -1, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = MakeJobWorld([](World& world) { world.m.LoadFont(kFontPath); });
    const WholeJob first = RunWholeJob(*w);
    ASSERT_EQ(first.code, 0);
    ASSERT_TRUE(first.scheduled);
    ASSERT_EQ(w->m.delayedRenames.size(), 1u);
    const auto waiting = w->m.Lookup(w->m.delayedRenames[0].from);
    ASSERT_TRUE(waiting);
    const Node& staged = w->m.At(*waiting);
    EXPECT_EQ(staged.security, w->fontSecurity) << "the font's descriptor was not carried over";
    const DWORD carried = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    EXPECT_EQ(staged.attributes & carried, w->fontAttributes & carried);
    EXPECT_TRUE(staged.durableData == RevisedFont());

    const WholeJob second = RunWholeJob(*w, [&](int current) { return current == c.stopAt; });
    EXPECT_EQ(second.code, c.code);
    ASSERT_TRUE(w->m.Lookup(w->m.delayedRenames[0].from))
        << "a later run removed the file waiting for the restart";
    EXPECT_EQ(w->m.delayedRenames.size(), c.pending);

    w->m.Restart();
    const auto font = w->m.EntryOf(w->folder, L"font.otf");
    ASSERT_TRUE(font);
    EXPECT_TRUE(w->m.At(*font).data == RevisedFont()) << "the restart left the old font";
    EXPECT_EQ(w->m.At(*font).security, w->fontSecurity);
    const size_t effectsBefore = w->m.effects.size();
    const WholeJob third = RunWholeJob(*w);
    EXPECT_EQ(third.code, 0);
    EXPECT_FALSE(third.scheduled);
    EXPECT_EQ(w->m.EntryOf(w->folder, L"font.otf"), font) << "a revised font was revised again";
    EXPECT_TRUE(w->m.delayedRenames.empty());
    EXPECT_TRUE(StagingNames(*w).empty());
    for (size_t i = effectsBefore; i < w->m.effects.size(); ++i) {
      EXPECT_NE(w->m.effects[i].kind, Effect::kWrite) << "the run after the restart wrote";
    }
  }
}

// Right after the swap another process gives the installed name to a file of its own with the
// revised font's very bytes: the read-back goes through the held folder to the file renamed in,
// and equal content from another file does not pass it.
TEST(Win32UpdateJobModel, TheReadBackIsOfTheFileRenamedInNotOfEqualBytesUnderItsName) {
  auto w = MakeJobWorld();
  bool swapped = false;
  w->m.beforeCall = [&](DocumentedWindows& m, int, const std::string&) {
    const auto now = m.EntryOf(w->folder, L"font.otf");
    if (swapped || !now || !m.At(*now).createdByProgram) return;
    swapped = m.RenameAs(Actor::kAttacker, kFontPath, kFolderPath + L"\\away") &&
              m.MakeFile(kFontPath, RevisedFont()) != 0;
  };
  const WholeJob job = RunWholeJob(*w);
  w->m.beforeCall = nullptr;
  ASSERT_TRUE(swapped) << "the premise: the name changed hands after the swap";
  EXPECT_EQ(job.code, 12);
  const auto faults = Judge(*w, AsJobResult(job), Attacked{{L"away"}});
  EXPECT_TRUE(faults.empty()) << Join(faults);
}

// The list as the Session Manager keeps it: pairs of paths, a deletion's target empty inside
// the list, "!" before a target that may be replaced, the list ended by an extra zero.
TEST(Win32UpdateJobModel, EveryPathOfThePendingRenamesIsRead) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::wstring value;
    std::vector<std::wstring> paths;
  } cases[] = {
      {"nothing pending", L""s, {}},
      {"a rename over a file",
       L"\\??\\C:\\F\\a.1\0!\\??\\C:\\F\\a\0\0"s,
       {L"C:\\F\\a.1", L"C:\\F\\a"}},
      {"a deletion before a rename",
       L"\\??\\C:\\x.tmp\0\0\\??\\C:\\F\\b.2\0\\??\\C:\\F\\b\0\0"s,
       {L"C:\\x.tmp", L"C:\\F\\b.2", L"C:\\F\\b"}},
      {"no closing zero", L"\\??\\C:\\F\\c.3\0!\\??\\C:\\F\\c"s, {L"C:\\F\\c.3", L"C:\\F\\c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::PathsOfPendingRenames(c.value), c.paths);
  }
}

// --- An attacker before any call of the whole job ---

// Every file the program has in the temporary folder is moved away and its name given to
// `replace`'s file: a path-based step after that would write or read the attacker's file.
void SwapTempFiles(World& w, const std::function<void(const std::wstring& path)>& replace) {
  const auto temp = w.m.Lookup(kTempFolderPath);
  if (!temp) return;
  std::vector<std::wstring> names;
  for (const auto& [key, entry] : w.m.Live().at(*temp)) {
    if (w.m.At(entry.node).createdByProgram) names.push_back(entry.name);
  }
  for (const auto& name : names) {
    const std::wstring path = kTempFolderPath + L"\\" + name;
    if (w.m.RenameAs(Actor::kAttacker, path, path + L".moved")) replace(path);
  }
}

std::vector<Attack> Attacks() {
  auto from = [](std::function<void(World&)> act) {
    return [act](World& w, int index, int start) {
      if (index >= start) act(w);
    };
  };
  const Bytes other = FixtureFont(kJobFontFullName, kJobFontRevision + 1, 9, "Licence A");
  std::vector<Attack> attacks;
  attacks.push_back({"the job's temporary files swapped for hard links to a font of the system's",
                     from([](World& w) {
                       SwapTempFiles(w, [&](const std::wstring& path) {
                         w.m.MakeHardLink(L"C:\\Secret\\font.otf", path);
                       });
                     }),
                     {}});
  attacks.push_back({"the job's temporary files swapped for another valid font",
                     from([other](World& w) {
                       SwapTempFiles(w,
                                     [&](const std::wstring& path) { w.m.MakeFile(path, other); });
                     }),
                     {}});
  attacks.push_back({"every name the temporary folder could be asked for taken by a link",
                     Once([](World& w) {
                       for (int r = 0; r < 255; ++r) {
                         w.m.MakeLink(kTempFolderPath + L"\\1700000000" + std::to_wstring(r),
                                      L"C:\\Secret\\keep.dat", kTagSymlink, false);
                       }
                     }),
                     {}});
  attacks.push_back(FolderSwappedForAJunctionToTheSameFont());
  attacks.push_back(FontSwappedForASymbolicLinkElsewhere());
  attacks.push_back({"the font's name given to another valid font",
                     Once([other](World& w) {
                       if (w.m.RenameAs(Actor::kAttacker, kFontPath, kFolderPath + L"\\away")) {
                         w.m.MakeFile(kFontPath, other);
                       }
                     }),
                     {L"away"}});
  attacks.push_back({"a reader holding the font without sharing deletion",
                     Once([](World& w) {
                       w.m.OpenAs(Actor::kHolder, kFontPath, FILE_READ_DATA | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, true);
                     }),
                     {}});
  return attacks;
}

TEST(Win32UpdateJobModel, AnAttackerBeforeAnyCallOfTheWholeJobGetsNothingWrittenOutsideTheFolder) {
  int runs = 0;
  for (const auto& machine : kMachines) {
    size_t calls = 0;
    {
      auto plain = MakeJobWorld(machine.adjust);
      ASSERT_EQ(RunWholeJob(*plain).code, 0);
      calls = plain->m.callLog.size();
    }
    ASSERT_GT(calls, 10u);
    for (const auto& attack : Attacks()) {
      for (int start = 1; start < static_cast<int>(calls); ++start) {
        SCOPED_TRACE(std::string(machine.name) + ", " + attack.name + ", before call " +
                     std::to_string(start));
        auto w = MakeJobWorld(machine.adjust);
        w->m.beforeCall = [&](DocumentedWindows&, int index, const std::string&) {
          attack.step(*w, index, start);
        };
        const WholeJob job = RunWholeJob(*w);
        w->m.beforeCall = nullptr;
        const auto faults = Judge(*w, AsJobResult(job), Attacked{attack.names});
        EXPECT_TRUE(faults.empty()) << Join(faults);
        for (const wchar_t* path : {L"C:\\Secret\\font.otf", L"C:\\Secret2\\Fonts\\font.otf"}) {
          const auto node = w->m.Lookup(path);
          ASSERT_TRUE(node);
          EXPECT_TRUE(w->m.At(*node).data == OldFont()) << "changed: " << Narrow(path);
        }
        ++runs;
      }
    }
  }
  EXPECT_GT(runs, 100);
}

}  // namespace
}  // namespace refontis::test::win32_model
