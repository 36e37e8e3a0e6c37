// What each idea of the compact analysis gains: the difference areas of every changed table of
// a font pair, summed, for the default analyses and for the compact planner with one idea
// taken away at a time. Prints one line per variant: bytes, ratio to the full compact planner,
// seconds.
//
// usage: compact_ideas OLD.otf NEW.otf [OLD.otf NEW.otf]...   (summed over the pairs)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "otf/open_type_manager.h"
#include "patch/compact/block_planner.h"
#include "patch/sabun_data.h"
#include "platform/platform.h"

namespace {

using refontis::CTagObject;
using refontis::compact::PlannerSettings;

// Reads the monotonic clock as seconds, so only differences between two readings mean anything;
// each variant's time and the default analyses' time are such differences.
double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The table's bytes cut to its declared length, so bytes past it are neither compared nor planned;
// if the data span is shorter than the length, the whole span is used.
std::span<const uint8_t> Bytes(const CTagObject& t) {
  return t.data.first(std::min<size_t>(t.length, t.data.size()));
}

// One line of the report: its label and the planner settings it runs with.
struct Variant {
  const char* name;
  PlannerSettings settings;
};

}  // namespace

int main(int argc, char** argv) {
  // The program name plus whole pairs gives an odd count of at least 3: 5 arguments (two pairs)
  // pass, while 4 (an unpaired file) are refused.
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: compact_ideas OLD.otf NEW.otf [OLD.otf NEW.otf]...\n");
    return 1;
  }
  using namespace refontis;
  platform::Platform& platform = platform::NativePlatform();
  // The managers sit behind unique_ptr so that they keep their addresses when the vector grows;
  // the pointers stored in changed point into them and must stay valid until the end of main.
  std::vector<std::unique_ptr<COpenTypeManager>> fonts;
  std::vector<std::pair<const CTagObject*, const CTagObject*>> changed;
  // k points at each pair's old font; k + 1 < argc guarantees that its new font exists.
  for (int k = 1; k + 1 < argc; k += 2) {
    auto& oldFont = *fonts.emplace_back(std::make_unique<COpenTypeManager>(platform));
    auto& newFont = *fonts.emplace_back(std::make_unique<COpenTypeManager>(platform));
    if (oldFont.LoadFont(argv[k], nullptr, nullptr, 1, 0) != 0 ||
        newFont.LoadFont(argv[k + 1], nullptr, nullptr, 1, 0) != 0) {
      std::fprintf(stderr, "compact_ideas: a font cannot be loaded (%s, %s)\n", argv[k],
                   argv[k + 1]);
      return 1;
    }
    // Only tables found in both fonts count, and only when their bytes differ: a table that is new
    // or was dropped adds nothing to any total.
    for (const auto& t : oldFont.tables) {
      const CTagObject* n = newFont.FindTable(t->tagText);
      if (n == nullptr) continue;
      const auto a = Bytes(*t), b = Bytes(*n);
      // The sizes are compared first, because three-iterator std::equal would read b for as many
      // bytes as a has.
      if (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin())) continue;
      changed.emplace_back(t.get(), n);
    }
  }

  // Starts from default settings and applies one change, so each variant differs from the full
  // compact planner only in the fields its label names.
  auto with = [](auto change) {
    PlannerSettings s;
    change(s);
    return s;
  };
  // The first entry keeps every default; its byte total becomes the reference for each ratio.
  const std::vector<Variant> variants = {
      {"compact (all ideas)", {}},
      {"  without overlay literals", with([](PlannerSettings& s) { s.overlay = false; })},
      {"  without uncovered zero runs", with([](PlannerSettings& s) { s.skipZeroRuns = false; })},
      {"  without recent-shift preference",
       with([](PlannerSettings& s) { s.recentShifts = false; })},
      {"  index stride 8 (not 4)", with([](PlannerSettings& s) { s.indexStride = 8; })},
      {"  index stride 16 (not 4)", with([](PlannerSettings& s) { s.indexStride = 16; })},
      {"  without lookahead (not 8)", with([](PlannerSettings& s) { s.lookahead = 0; })},
      {"  one copy threshold (21)", with([](PlannerSettings& s) { s.shortestCopyAfterCopy = 21; })},
      {"  resume run 4 (not 8)", with([](PlannerSettings& s) { s.resumeRun = 4; })},
      {"  resume run 12 (not 8)", with([](PlannerSettings& s) { s.resumeRun = 12; })},
      {"  resume gap 32 (not 64)", with([](PlannerSettings& s) { s.resumeGap = 32; })},
      {"  resume gap 8 (not 64)", with([](PlannerSettings& s) { s.resumeGap = 8; })},
      {"  copy in literal from 17 (not 21)",
       with([](PlannerSettings& s) { s.shortestCopyInLiteral = 17; })},
      {"  copy in literal from 25 (not 21)",
       with([](PlannerSettings& s) { s.shortestCopyInLiteral = 25; })},
      {"  candidates 8 (not 32)", with([](PlannerSettings& s) { s.candidateLimit = 8; })},
      {"  stride 8 and no lookahead", with([](PlannerSettings& s) {
         s.indexStride = 8;
         s.lookahead = 0;
       })},
  };

  // The default analyses, as `build` runs them.
  double started = Now();
  uint64_t defaultBytes = 0;
  for (const auto& [o, n] : changed) {
    CSabunTagObject record;
    const AnalysisProgress progress;
    // CFF tables get the window scan and every other table gets the longest match; the tag text
    // carries the trailing space of the four-byte tag.
    if (std::strcmp(n->tagText, "CFF ") == 0) {
      record.AnalyseByWindowScan(*o, *n, progress);
    } else {
      record.AnalyseByLongestMatch(*o, *n, progress);
    }
    // The default analyses are measured by the size of their encoded difference, in the same units
    // as AreaSize below.
    defaultBytes += record.encodedDifference.size();
  }
  const double defaultSeconds = Now() - started;

  // Set from the first variant's total, so that first line always prints 1.000x when its total is
  // nonzero.
  uint64_t full = 0;
  for (const Variant& v : variants) {
    started = Now();
    uint64_t bytes = 0;
    for (const auto& [o, n] : changed) {
      bytes += compact::AreaSize(compact::PlanBlocks(Bytes(*o), Bytes(*n), v.settings));
    }
    if (full == 0) full = bytes;
    // The ratio is bytes over full: for example, 1200 bytes against a full compact total of 1000
    // prints 1.200x.
    std::printf("%-36s %10llu bytes  %6.3fx  %6.2f s\n", v.name,
                static_cast<unsigned long long>(bytes), static_cast<double>(bytes) / full,
                Now() - started);
  }
  // The defaults are printed last, but their time was measured before the variant loop ran.
  std::printf("%-36s %10llu bytes  %6.3fx  %6.2f s\n", "default analyses",
              static_cast<unsigned long long>(defaultBytes),
              static_cast<double>(defaultBytes) / full, defaultSeconds);
  return 0;
}
