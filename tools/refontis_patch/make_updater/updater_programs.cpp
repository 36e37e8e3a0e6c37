// From prebuilt programs to the maker's updaters, without a compiler.
#include "make_updater/updater_programs.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/appended_resources.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace refontis::tools {
namespace {

namespace fs = std::filesystem;

// Reaching the end of the file is fine; only a read error or a failed open gives false.
bool ReadAll(const fs::path& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

// The folder of the running tool.
fs::path ToolFolder() {
  std::error_code error;
#ifdef _WIN32
  // The buffer takes 32768 wide characters; GetModuleFileNameW returns how many it copied, and the
  // path is cut to that.
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return fs::path(path).parent_path();
#else
  // On error read_symlink gives an empty path, so the program names are then looked for in the
  // current directory.
  return fs::read_symlink("/proc/self/exe", error).parent_path();
#endif
}

// The four ELF magic bytes.
bool IsElf(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 4 && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' &&
         bytes[3] == 'F';
}

// The program's own bytes, without data an earlier make-updater appended.
size_t OwnLength(const std::vector<uint8_t>& bytes) {
  // A file shorter than a trailer has nothing appended.
  if (bytes.size() < platform::kAppendedTrailerSize) return bytes.size();
  // A valid trailer at the very end gives the offset where appended data starts, so an updater
  // made from an earlier output drops its old data instead of stacking new data after it.
  const auto payload = platform::ReadAppendedTrailer(
      std::span(bytes).last(platform::kAppendedTrailerSize), bytes.size());
  return payload ? static_cast<size_t>(payload->offset) : bytes.size();
}

std::vector<DataResource> ReadDataResources(const fs::path& dir, std::string* problem) {
  std::vector<DataResource> data;
  std::ifstream list(dir / "resources.list");
  std::string line;
  while (std::getline(list, line)) {
    // Blank lines and # lines are skipped, as WriteUpdaterFiles writes its header as comments.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    DataResource resource;
    int id = 0;
    fields >> resource.type >> id;
    std::string path;
    // The path is the rest of the line after the whitespace, so it may contain spaces.
    std::getline(fields >> std::ws, path);
    // The id is cut to 16 bits; an unparsable id leaves 0.
    resource.id = static_cast<uint16_t>(id);
    // One unreadable file ends the read with no data and `problem` set; a missing resources.list
    // gives no data and no problem, which WritePrograms reports.
    if (!ReadAll(dir / path, &resource.bytes)) {
      *problem = (dir / path).string() + ": cannot be read back: check the disk";
      return {};
    }
    data.push_back(std::move(resource));
  }
  return data;
}

}  // namespace

std::vector<PrebuiltProgram> FindPrograms(const std::vector<std::string>& named,
                                          std::vector<std::string>* problems) {
  // Named programs are taken as given; only when none is named is the tool's own folder searched.
  std::vector<std::string> paths = named;
  if (named.empty()) {
    const fs::path folder = ToolFolder();
    std::error_code error;
    for (const char* name : {"refontis.exe", "refontis"}) {
      if (fs::is_regular_file(folder / name, error)) paths.push_back((folder / name).string());
    }
    if (paths.empty()) {
      problems->push_back(folder.string() +
                          ": holds no prebuilt program (refontis.exe, refontis): name it with "
                          "--program");
      return {};
    }
  }
  std::vector<PrebuiltProgram> programs;
  // At most one Windows and one Linux program are kept; later ones of a kind are refused.
  bool windows = false, posix = false;
  for (const auto& path : paths) {
    PrebuiltProgram program;
    program.path = path;
    std::error_code error;
    if (!fs::is_regular_file(path, error) || !ReadAll(path, &program.bytes)) {
      problems->push_back(path + ": missing: name the prebuilt refontis.exe or refontis");
      continue;
    }
    program.windows = LooksLikePe(program.bytes);
    if (!program.windows && !IsElf(program.bytes)) {
      problems->push_back(path +
                          ": is neither a Windows program nor a Linux one: name the "
                          "prebuilt refontis.exe or refontis");
      continue;
    }
    if (program.windows) {
      // A trial rewrite with no data finds a program the rewrite would refuse (signed, no resource
      // section, ...) before any output is made.
      const PeRewrite trial = ReplaceDataResources(program.bytes, {});
      if (!trial.problem.empty()) {
        problems->push_back(path + ": " + trial.problem);
        continue;
      }
    }
    // The reference picks the flag of this program's kind, so the next line tests and sets it.
    bool& seen = program.windows ? windows : posix;
    if (seen) {
      problems->push_back(path + ": a second " + (program.windows ? "Windows" : "Linux") +
                          " program: name one of each at most");
      continue;
    }
    seen = true;
    programs.push_back(std::move(program));
  }
  return programs;
}

bool WritePrograms(const std::vector<PrebuiltProgram>& programs, const std::string& dir, bool store,
                   PayloadSummary* summary, std::string* problem) {
  std::vector<DataResource> data = ReadDataResources(dir, problem);
  // Empty data with `problem` set means a file could not be read; empty without means the list is
  // missing or names nothing.
  if (data.empty()) {
    if (problem->empty()) *problem = dir + "/resources.list: names no data";
    return false;
  }
  // With --store the resources stay separate and `summary` stays as the caller passed it.
  if (!store && !PackPayload(&data, summary, problem)) return false;
  for (const auto& program : programs) {
    std::vector<uint8_t> out;
    if (program.windows) {
      PeRewrite rewrite = ReplaceDataResources(program.bytes, data);
      if (!rewrite.problem.empty()) {
        *problem = program.path + ": " + rewrite.problem;
        return false;
      }
      out = std::move(rewrite.image);
    } else {
      std::vector<platform::AppendedResource> appended;
      // A Linux program gets the data appended after its own bytes, with any earlier appended data
      // cut off first.
      for (const auto& d : data) appended.push_back({d.type, d.id, d.bytes});
      const size_t own = OwnLength(program.bytes);
      out.assign(program.bytes.begin(), program.bytes.begin() + static_cast<long>(own));
      const auto tail = platform::EncodeAppendedResources(appended, own);
      out.insert(out.end(), tail.begin(), tail.end());
    }
    const fs::path target = fs::path(dir) / program.OutputName();
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    file.close();
    std::error_code error;
    // Made rwxr-xr-x; a failure to set the rights is ignored, and the write itself is judged by
    // the stream state after close.
    fs::permissions(target,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    error);
    // A failed write stops here; programs earlier in the list stay written.
    if (!file) {
      *problem = target.string() + ": cannot be written: check the disk and the folder's rights";
      return false;
    }
  }
  return true;
}

}  // namespace refontis::tools
