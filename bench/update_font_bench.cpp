// UpdateFont of the largest real font (noto-sans-old.otf, its patch made by the product's
// builder) against its floors in the same run: cp of the same file, and cp followed by sync of
// the copy (the fair floor for a job whose swap is durable).
//
// REFONTIS_REAL_FONTS=FOLDER update_font_bench --benchmark_repetitions=3
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/res_file_ctrl.h"
#include "otf/open_type_manager.h"
#include "patch/sabun_data.h"
#include "patch/update_info_ctrl.h"
#include "platform/posix/posix_platform.h"
#include "search/folder_check_ctrl.h"

// Handed to posix_spawnp so that cp and sync inherit the benchmark's environment, PATH included.
extern char** environ;

namespace refontis {
namespace {

// The name of the installed font and of its patch; the configuration text names the patch file
// through this stem.
const std::string kStem = "NotoSansBench-Regular";
// Filled in by Setup and then read by the benchmarks and by Teardown; all of them sit inside the
// temporary folder.
std::string oldPath, newPath, workFolder, installedPath, copyTarget;
// Written back over the installed font before each timed update, and its size is each benchmark's
// bytes per iteration.
std::vector<uint8_t> oldBytes;
platform::PosixPlatform* posix = nullptr;

// A file that cannot be opened gives an empty vector, which Setup treats as a failure.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Steps in order: make a temporary folder, copy both fixtures into it, build the patch, register
// the patch and the configuration as resources, and succeed only if exactly one patch is then
// seen.
bool Setup() {
  const char* fonts = std::getenv("REFONTIS_REAL_FONTS");
  if (fonts == nullptr) {
    std::fprintf(stderr, "REFONTIS_REAL_FONTS must name the real-font fixtures\n");
    return false;
  }
  char pattern[] = "/tmp/refontis-update-bench-XXXXXX";
  // mkdtemp rewrites the XXXXXX in pattern in place, so pattern then holds the folder's real name.
  if (::mkdtemp(pattern) == nullptr) return false;
  workFolder = pattern;
  installedPath = workFolder + "/" + kStem + ".otf";
  copyTarget = workFolder + "/cp-target.otf";

  // Static, so the platform outlives Setup; the benchmarks reach it through posix.
  static platform::PosixPlatform platform;
  posix = &platform;
  // Copies of our own: the fixtures may be locked for reading by tests running meanwhile, and
  // the floor then copies within the same file system as the job.
  oldPath = workFolder + "/old.otf";
  newPath = workFolder + "/new.otf";
  oldBytes = ReadFile(std::string(fonts) + "/noto-sans-old.otf");
  const std::vector<uint8_t> newBytes = ReadFile(std::string(fonts) + "/noto-sans-new.otf");
  // Setup fails on any empty fixture or any failed write of the two copies.
  if (oldBytes.empty() || newBytes.empty() ||
      !platform::WriteWholeFile(platform, oldPath, oldBytes, platform::CreateMode::kCreateNew) ||
      !platform::WriteWholeFile(platform, newPath, newBytes, platform::CreateMode::kCreateNew)) {
    return false;
  }
  CMakeSabunData builder(platform);
  if (!builder.LoadFonts(oldPath, newPath, nullptr, nullptr)) return false;
  // Each table of the new font gets an entry with value 1 unless Find already returns one; a tag
  // with a trailing space, such as "CFF ", is added without it as "CFF".
  CUpdateInfoCtrl::Reset();
  for (const auto& table : builder.newFont->tables) {
    std::string tag = table->tagText;
    if (tag.size() == 4 && tag[3] == ' ') tag.pop_back();
    if (CUpdateInfoCtrl::Instance().Find(table->tagText) == nullptr) {
      CUpdateInfoCtrl::Instance().AddEntry(tag, 1);
    }
  }
  const std::string patchPath = workFolder + "/" + kStem + ".pa";
  // The patch is written into the work folder, from which it is read back as a resource on the
  // next line.
  if (!builder.MakeSabun(patchPath, nullptr, nullptr, 1, 0)) return false;
  // Resource FONT_PA 2001 is the number that FONT_RESNUM1 in the configuration below names.
  platform.Resources().AddCopy("FONT_PA", 2001, ReadFile(patchPath));
  // One patch entry (MAXNUM=1), with CRLF line ends as in the configuration seeds.
  const std::string ini =
      "[UPDATE_FONT]\r\nMAXNUM=1\r\nFONT_PAFILE1=" + kStem + ".pa\r\nFONT_RESNUM1=2001\r\n";
  platform.Resources().AddCopy("INIFILE", 2000, std::vector<uint8_t>(ini.begin(), ini.end()));
  // The folder check must find exactly the one patch built above, or the benchmark would time
  // nothing useful.
  return CFolderCheckCtrl::Instance(platform).PatchCount() == 1;
}

// Also runs after a failed Setup; unlink of a file that was never made just fails, and rmdir works
// only once the folder is empty.
void Teardown() {
  CFolderCheckCtrl::DeleteInstance();
  CResFileCtrl::DeleteInstance();
  for (const std::string& p :
       {installedPath, copyTarget, oldPath, newPath, workFolder + "/" + kStem + ".pa"}) {
    ::unlink(p.c_str());
  }
  ::rmdir(workFolder.c_str());
}

// The progress callback given to UpdateFont: it ignores its arguments and always returns 0.
int NoProgress(int, int, const char*, const char*, OwnerWindow) { return 0; }

// UpdateFont changes the installed file, so every iteration first restores the old font outside
// the timed part, then times a new manager plus one update.
void BM_UpdateFont(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    if (!platform::WriteWholeFile(*posix, installedPath, oldBytes,
                                  platform::CreateMode::kCreateAlways)) {
      state.SkipWithError("cannot install the old font");
      break;
    }
    state.ResumeTiming();
    COpenTypeManager font(*posix);
    int owner = 0;
    // Patch(0) is the single patch that Setup checked for.
    if (font.UpdateFont(installedPath, CFolderCheckCtrl::Instance(*posix).Patch(0), &NoProgress,
                        &owner, 1, 0) != 0) {
      state.SkipWithError("UpdateFont failed");
      break;
    }
  }
  // All three benchmarks report the old font's size per iteration, so their throughputs compare
  // directly.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(oldBytes.size()));
}

// The floor: cp of the same file onto the same file system.
void BM_CpFloor(benchmark::State& state) {
  for (auto _ : state) {
    const char* argv[] = {"cp", oldPath.c_str(), copyTarget.c_str(), nullptr};
    pid_t pid = 0;
    int status = 0;
    // Passes only if the spawn worked, the reaped child is this pid, and it exited normally with
    // status 0.
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("cp failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(oldBytes.size()));
}

// Takes argv by value so that it can append the null terminator that posix_spawnp needs; argv[0]
// is looked up on PATH.
bool Spawn(std::vector<const char*> argv) {
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  return posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv.data()),
                      environ) == 0 &&
         waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The durable floor: cp, then sync of the copy (its data and metadata on the disk).
void BM_CpSyncFloor(benchmark::State& state) {
  for (auto _ : state) {
    if (!Spawn({"cp", oldPath.c_str(), copyTarget.c_str()}) ||
        !Spawn({"sync", copyTarget.c_str()})) {
      state.SkipWithError("cp or sync failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(oldBytes.size()));
}

// Wall time is used because the floors do their work in child processes and on the disk, which the
// benchmark process's own CPU time would miss.
BENCHMARK(BM_UpdateFont)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpSyncFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace refontis

int main(int argc, char** argv) {
  // Initialize removes the benchmark flags from argc/argv before anything else runs.
  benchmark::Initialize(&argc, argv);
  if (!refontis::Setup()) {
    std::fprintf(stderr, "setup failed\n");
    // Teardown runs on the failure path too, which removes whatever part of the folder Setup had
    // already made.
    refontis::Teardown();
    return 2;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  refontis::Teardown();
  return 0;
}
