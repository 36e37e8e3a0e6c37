// A machine for the update job's swap: a font in a user's folder, a copy of it where that user
// may not write, and the job as the updater runs it (open, read, remove leftovers, swap) on the
// back-end's real code with the model behind its file calls.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "update/safe_replace.h"
#include "win32_model/model_calls.h"

namespace refontis::test::win32_model {

inline const std::wstring kFolderPath = L"C:\\Users\\u\\Fonts";
inline const std::wstring kFontPath = L"C:\\Users\\u\\Fonts\\font.otf";
inline const std::string kGivenPath = "C:\\Users\\u\\Fonts\\font.otf";
inline const std::string kFontName = "font.otf";

Bytes Pattern(uint8_t seed, size_t size);
inline const std::string kJobFontFullName = "Refontis Model Sans";
inline constexpr uint32_t kJobFontRevision = 0x00010000;
// The installed font, the new font its patch is made from, and the revision the job writes
// (the new font with the old font's licence texts).
const Bytes& OldFont();
const Bytes& NewFont();
const Bytes& RevisedFont();

struct World {
  DocumentedWindows m;
  NodeId folder = 0;
  NodeId font = 0;
  NodeId leftover = 0;  // a staging file an earlier run left
  Security fontSecurity;
  DWORD fontAttributes = 0;
  std::vector<std::wstring> namesAtStart;  // the folder's entries when the job starts
};

// The machine before the job; `adjust` changes it before recording starts (and may name
// another folder and font as the ones the given path leads to).
std::unique_ptr<World> MakeWorld(const std::function<void(World&)>& adjust = {});

// The machines every job runs on: an ordinary font, and one the System process has loaded.
struct Machine {
  const char* name;
  std::function<void(World&)> adjust;
};
extern const Machine kMachines[2];

// What the job came to: not opened (-1), refused as another font (-2), or the update's code
// for the swap (0 replaced or scheduled, 10 swap failed, 11 no staging file).
struct JobResult {
  int code = -1;
  std::optional<SwapOutcome> outcome;
};
JobResult RunJob(World& w);

// The names of the file calls of a job that meets no fault and no attacker, in order.
std::vector<std::string> CallsOfAPlainJob(const std::function<void(World&)>& adjust = {});

// Another process acting against the job: `step` runs before every call with the call's index
// and the index the attack starts at; `names` are what it leaves in the font's folder.
struct Attack {
  std::string name;
  std::function<void(World&, int index, int start)> step;
  std::vector<std::wstring> names;
};
// A step taken once, before the call the attack starts at.
std::function<void(World&, int, int)> Once(std::function<void(World&)> act);
// The folder swapped for a junction to C:\Secret, where the same font lies.
Attack FolderSwappedForAJunctionToTheSameFont();
// The font swapped for a symbolic link to C:\Secret's copy.
Attack FontSwappedForASymbolicLinkElsewhere();

// Every broken promise after a job, as text (empty when it kept them all): the program wrote,
// renamed or deleted nothing outside the font's folder nor any file of its own there but the
// font it read, left no handle open, the installed name holds the old or the revised font as
// the code says, what it left beside the font is staging files only, a later run (after a
// restart) removes them, and a scheduled swap takes place at the restart. After an attack only
// what the attacker cannot take from the job is asked: nothing outside the folder touched, no
// file but the one read replaced, and the old or the revised font under its name.
struct Attacked {
  std::vector<std::wstring> names;  // what the attacker leaves in the folder
};
std::vector<std::string> Judge(World& w, const JobResult& result,
                               const std::optional<Attacked>& attack = std::nullopt);

// The states a power cut now could leave in which the installed name does not hold the whole
// old or the whole revised font.
std::vector<std::string> PowerCutFaults(const World& w);

// Faults one under another, for a failure's message.
std::string Join(const std::vector<std::string>& lines);
// A model name as narrow text (the machine's names are ASCII).
std::string Narrow(const std::wstring& text);
// Whether `name` has the form of a staging file of the job's font.
bool IsOurStaging(const std::wstring& name);
// The staging files beside the font now, by name, but the leftover of an earlier run.
std::vector<std::wstring> StagingNames(const World& w);

}  // namespace refontis::test::win32_model
