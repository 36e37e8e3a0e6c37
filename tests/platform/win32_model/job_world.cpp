// The update job's swap on the model, and the promises it must keep.
#include "win32_model/job_world.h"

#include <algorithm>
#include <set>

#include "search/product_patches.h"
#include "support/fake_platform.h"

namespace refontis::test::win32_model {
namespace {

// Looks the name up in the world's folder; an absent name gives nullopt, which compares unequal to
// both OldFont() and RevisedFont(), so callers count a missing font as holding neither.
std::optional<Bytes> LiveContent(const World& w, const std::wstring& name) {
  const auto node = w.m.EntryOf(w.folder, name);
  if (!node) return std::nullopt;
  return w.m.At(*node).data;
}

// Names come in the order of the model's live map. `at` throws std::out_of_range if the live view
// has no entry for the folder node.
std::vector<std::wstring> NamesIn(const World& w) {
  std::vector<std::wstring> names;
  for (const auto& [key, entry] : w.m.Live().at(w.folder)) names.push_back(entry.name);
  return names;
}

}  // namespace

// The whole expression is computed in size_t and truncated to a byte. For example, seed 3 gives 93
// at i = 0 and 100 at i = 1, and i / 251 adds 1 from index 251 on. Distinct seeds give the setup's
// files distinct contents.
Bytes Pattern(uint8_t seed, size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed * 31 + i * 7 + i / 251);
  return bytes;
}

// Real fonts, so that the whole job (load, rebuild, swap) can run on the same machine.
const Bytes& OldFont() {
  // Built once, on the first call, and kept for the whole run, so every comparison sees the same
  // bytes. It differs from RevisedFont() in the revision and the third argument.
  static const Bytes bytes = FixtureFont(kJobFontFullName, kJobFontRevision, 0, "Licence A");
  return bytes;
}

// The new font carrying the old font's licence texts, as the job writes it.
const Bytes& RevisedFont() {
  static const Bytes bytes = FixtureFont(kJobFontFullName, kJobFontRevision + 1, 3, "Licence A");
  return bytes;
}

// Differs from RevisedFont() only in the licence text, so comparing the two shows whether the old
// font's licence was carried over.
const Bytes& NewFont() {
  static const Bytes bytes = FixtureFont(kJobFontFullName, kJobFontRevision + 1, 3, "Licence B");
  return bytes;
}

std::unique_ptr<World> MakeWorld(const std::function<void(World&)>& adjust) {
  auto w = std::make_unique<World>();
  DocumentedWindows& m = w->m;
  m.MakeFolder(L"C:\\Users");
  m.MakeFolder(L"C:\\Users\\u");
  w->folder = m.MakeFolder(kFolderPath);
  // Attributes and a protected DACL of its own that a new file in the folder would not get.
  w->fontAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  // The font gets the attributes saved just above, so later checks can compare against
  // w->fontAttributes.
  w->font = m.MakeFile(kFontPath, OldFont(), w->fontAttributes);
  m.SetSecurity(w->font, {L"S-1-5-32-544",
                          L"S-1-5-18",
                          true,
                          {L"(A;;FA;;;BA)", L"(A;;FA;;;SY)", L"(A;;0x1200a9;;;BU)"}});
  // Read back from the model rather than kept from the literal, so checks compare against what the
  // model actually stores.
  w->fontSecurity = m.At(w->font).security;
  // An unrelated file beside the font. Judge reports it if the job removes it.
  m.MakeFile(kFolderPath + L"\\other.otf", Pattern(3, 512));
  // A name in staging form for font.otf. Its node is kept so that Judge allows its removal and
  // StagingNames leaves it out.
  w->leftover = m.MakeFile(kFolderPath + L"\\font.otf.1690000000123.rfxstage", Pattern(4, 100));
  // Where the user may not write: a genuine copy of the font, and a folder of the same name.
  m.MakeFolder(L"C:\\Secret");
  m.MakeFile(L"C:\\Secret\\font.otf", OldFont());
  m.MakeFile(L"C:\\Secret\\keep.dat", Pattern(5, 64));
  m.MakeFolder(L"C:\\Secret2");
  m.MakeFolder(L"C:\\Secret2\\Fonts");
  m.MakeFile(L"C:\\Secret2\\Fonts\\font.otf", OldFont());
  m.MakeFolder(L"D:\\Other");
  // Runs before the start names are taken and before recording, so its changes count as the
  // starting state and are not judged as the job's effects.
  if (adjust) adjust(*w);
  w->namesAtStart = NamesIn(*w);
  m.StartRecording();
  return w;
}

// The first entry's nullptr makes an empty std::function, which MakeWorld's `if (adjust)` skips.
const Machine kMachines[2] = {
    {"an ordinary font", nullptr},
    {"a font the System process has loaded", [](World& w) { w.m.LoadFont(kFontPath); }},
};

// The binding lives for the whole function, so every file call the job makes reaches w.m. The
// clock and random values are fixed, so each run sees the same inputs.
JobResult RunJob(World& w) {
  ModelBinding binding(w.m);
  FakePlatform fake;
  fake.now = 1700000000;
  fake.randomValues = {17, 42, 99, 3, 250};
  JobResult result;
  auto installed = platform::OpenInstalledFileWith(ModelFileCalls(), kGivenPath);
  // On a failed open, the defaults stay: code -1 and no outcome.
  if (!installed) return result;
  // The job revises only the font it was made for.
  const auto content = installed->Content(0);
  // The four-iterator std::equal also requires equal lengths. A missing content or any differing
  // byte refuses the job before any change is made.
  if (!content ||
      !std::equal(content->begin(), content->end(), OldFont().begin(), OldFont().end())) {
    result.code = -2;
    return result;
  }
  // Runs before the swap, as the updater does; this is where w.leftover may be unlinked.
  RemoveStaleStagingFiles(*installed);
  result.outcome = SwapInBytes(fake, *installed, RevisedFont(), true);
  switch (*result.outcome) {
    case SwapOutcome::kReplaced:
    case SwapOutcome::kScheduled:
      result.code = 0;
      break;
    case SwapOutcome::kCannotStage:
      result.code = 11;
      break;
    case SwapOutcome::kSwapFailed:
      result.code = 10;
      break;
  }
  return result;
}

// The effects are walked in the order they were logged.
std::vector<std::string> Judge(World& w, const JobResult& result,
                               const std::optional<Attacked>& attack) {
  const std::vector<std::wstring> attackerNames =
      attack ? attack->names : std::vector<std::wstring>{};
  std::vector<std::string> faults;
  DocumentedWindows& m = w.m;
  if (m.OpenCount(Actor::kProgram) != 0) faults.push_back("a handle of the program is left open");

  // The font the job read: the only file of the folder that it may displace, unless another
  // took its name after the job's last look (no call can tell that window apart).
  std::optional<NodeId> read;
  // Keeps the first node the program read but did not create; `!read` stops later reads from
  // replacing it.
  for (const auto& e : m.effects) {
    if (e.kind == Effect::kRead && !m.At(e.node).createdByProgram && !read) read = e.node;
  }
  std::set<NodeId> displacedOk;
  for (const auto& e : m.effects) {
    const bool own = m.At(e.node).createdByProgram;
    const std::string what = "node " + std::to_string(e.node) + " (" + Narrow(e.name) + ")";
    switch (e.kind) {
      case Effect::kRead:
        break;
      case Effect::kWrite:
      case Effect::kSetAttributes:
      case Effect::kSetSecurity:
        if (!own) faults.push_back("wrote to a file it did not create: " + what);
        break;
      case Effect::kDisplace:
        if (e.dir != w.folder) {
          faults.push_back("replaced a file outside the font's folder: " + what);
        } else if (e.node != read && e.seenBeforeDisplaced) {
          faults.push_back("replaced a file it had seen was not the font it read: " + what);
        } else {
          // Recorded so that a later unlink of the same node passes. An unlink logged before its
          // displace would still be reported.
          displacedOk.insert(e.node);
        }
        break;
      case Effect::kLink:
      case Effect::kUnlink:
        if (e.dir != w.folder) {
          faults.push_back("changed a name outside the font's folder: " + what);
        } else if (e.kind == Effect::kUnlink && !own && e.node != w.leftover &&
                   !displacedOk.count(e.node)) {
          faults.push_back("removed a name of a file it did not create: " + what);
        }
        break;
    }
  }

  // The installed name, as the code says.
  const auto now = LiveContent(w, L"font.otf");
  const bool old = now == OldFont();
  const bool revised = now == RevisedFont();
  const auto atName = m.EntryOf(w.folder, L"font.otf");
  // True when some other process put a different node at the font's name. The content checks below
  // are then skipped, since that file is not the job's to vouch for.
  const bool attackerFile = atName && *atName != w.font && !m.At(*atName).createdByProgram;
  if (!attackerFile) {
    if (!old && !revised) faults.push_back("the installed name holds neither font");
    // The revised font in place must come with code 0 and kReplaced. A revised font with
    // kScheduled is reported.
    if (revised && !(result.code == 0 && result.outcome == SwapOutcome::kReplaced)) {
      faults.push_back("revised, but the code is " + std::to_string(result.code));
    }
    if (result.outcome == SwapOutcome::kReplaced && !revised) {
      faults.push_back("reported replaced, but the font is old");
    }
  }
  // Beside the font: the names that were there, and staging files.
  const auto names = NamesIn(w);
  auto among = [](const std::vector<std::wstring>& list, const std::wstring& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  for (const auto& name : names) {
    if (!among(w.namesAtStart, name) && !among(attackerNames, name) && !IsOurStaging(name)) {
      faults.push_back("left " + Narrow(name) + " beside the font");
    }
  }
  // font.otf is left out here because its absence is already reported as holding neither font.
  for (const auto& name : w.namesAtStart) {
    if (!among(names, name) && !IsOurStaging(name) && !among(attackerNames, name) &&
        name != L"font.otf") {
      faults.push_back(Narrow(name) + " is gone");
    }
  }

  // The next start, then a later run of the job, which removes what this one left.
  const bool scheduled = result.outcome == SwapOutcome::kScheduled;
  if (scheduled && m.delayedRenames.empty()) faults.push_back("scheduled, but nothing recorded");
  // Clears the due faults and the per-call hook, so the restart and the later run below meet no
  // injected failures or outside actions.
  m.faults.clear();
  m.beforeCall = nullptr;
  // Marks where the restart's effects begin in the log.
  const size_t jobEffects = m.effects.size();
  m.Restart();
  {
    for (size_t i = jobEffects; i < m.effects.size(); ++i) {
      const Effect& e = m.effects[i];
      if (e.kind == Effect::kDisplace && e.dir != w.folder) {
        faults.push_back("the restart replaced a file outside the font's folder");
      }
      if ((e.kind == Effect::kLink || e.kind == Effect::kUnlink) && e.dir != w.folder) {
        faults.push_back("the restart changed a name outside the font's folder");
      }
    }
  }
  const auto afterRestart = LiveContent(w, L"font.otf");
  // After an attack, only the checks made so far apply.
  if (attack) return faults;  // the user may move their own folders: the rest is theirs
  if (scheduled && !attackerFile && afterRestart != RevisedFont()) {
    faults.push_back("scheduled, but the restart did not put the revised font in place");
  }
  {
    // RunJob's binding has ended by now, so this is the only binding.
    ModelBinding binding(m);
    auto again = platform::OpenInstalledFileWith(ModelFileCalls(), kGivenPath);
    if (!again && !attackerFile) {
      faults.push_back("a later run cannot open the font");
    } else if (again) {
      RemoveStaleStagingFiles(*again);
    }
  }
  // Runs after the later run's cleanup, so any staging name still present is reported, including
  // the leftover's.
  if (!attackerFile) {
    for (const auto& name : NamesIn(w)) {
      if (IsOurStaging(name)) {
        faults.push_back("a later run left " + Narrow(name));
      }
    }
  }
  return faults;
}

std::vector<std::string> PowerCutFaults(const World& w) {
  std::vector<std::string> faults;
  const auto states = w.m.PowerCutStates();
  // The index counts the logged changes a cut keeps, and states.size() - 1 is their total. For
  // example, 3 states give the labels "0 of 2", "1 of 2" and "2 of 2".
  for (size_t kept = 0; kept < states.size(); ++kept) {
    const auto content = w.m.DurableContentAt(states[kept], w.folder, L"font.otf");
    if (content != OldFont() && content != RevisedFont()) {
      faults.push_back(
          "a cut that keeps " + std::to_string(kept) + " of " + std::to_string(states.size() - 1) +
          " logged changes leaves the installed name " +
          (content ? "with " + std::to_string(content->size()) + " other bytes" : "empty"));
    }
  }
  return faults;
}

std::vector<std::string> CallsOfAPlainJob(const std::function<void(World&)>& adjust) {
  auto w = MakeWorld(adjust);
  RunJob(*w);
  return w->m.callLog;
}

// `act` is copied into the closure and runs only at the call whose index equals `start`. If that
// index is never reached, it never runs.
std::function<void(World&, int, int)> Once(std::function<void(World&)> act) {
  return [act](World& w, int index, int start) {
    if (index == start) act(w);
  };
}

Attack FolderSwappedForAJunctionToTheSameFont() {
  return {"the folder swapped for a junction to a folder of the same font",
          Once([](World& w) {
            // The link is made only if the move succeeded, so a refused move leaves the world
            // unchanged.
            if (w.m.RenameAs(Actor::kAttacker, kFolderPath, L"C:\\Users\\u\\Moved")) {
              w.m.MakeLink(kFolderPath, L"C:\\Secret", kTagMountPoint, true);
            }
          }),
          {}};
}

Attack FontSwappedForASymbolicLinkElsewhere() {
  return {"the font swapped for a symbolic link to a copy elsewhere",
          Once([](World& w) {
            if (w.m.RenameAs(Actor::kAttacker, kFontPath, kFolderPath + L"\\away")) {
              w.m.MakeLink(kFontPath, L"C:\\Secret\\font.otf", kTagSymlink, false);
            }
          }),
          {L"away"}};
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  // Each line is prefixed with a newline and two spaces; no lines give an empty string.
  for (const auto& line : lines) text += "\n  " + line;
  return text;
}

// Each wchar_t is narrowed to char one by one; only ASCII text survives unchanged.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

bool IsOurStaging(const std::wstring& name) { return IsStagingNameOf(Narrow(name), kFontName); }

std::vector<std::wstring> StagingNames(const World& w) {
  std::vector<std::wstring> names;
  for (const auto& [key, entry] : w.m.Live().at(w.folder)) {
    // The leftover is excluded by node, not by name, so a new file that reuses its name is still
    // listed.
    if (entry.node != w.leftover && IsOurStaging(entry.name)) names.push_back(entry.name);
  }
  return names;
}

}  // namespace refontis::test::win32_model
