// Starting a program: posix_spawnp here, CreateProcessW on Windows. Texts are in the encoding
// the command line gave them in (the ANSI code page on Windows), as std::filesystem reads it.
#include "make_updater/run_program.h"

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

// The environment handed unchanged to the spawned program.
extern char** environ;
#endif

namespace refontis::tools {

#ifdef _WIN32
namespace {

// One argument quoted as the C runtime's command-line parser reads it back.
std::wstring Quote(const std::wstring& arg) {
  // An argument with no space, tab or quote passes as it is; an empty one still gets quotes, so it
  // stays one argument instead of vanishing.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes only count before a quote: before an embedded quote they are doubled and one
    // more escapes the quote, so a\"b becomes "a\\\"b"; elsewhere they are copied as counted.
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv, const std::string& logPath) {
  std::wstring line;
  for (const auto& arg : argv)
    line += (line.empty() ? L"" : L" ") + Quote(std::filesystem::path(arg).wstring());
  // The log handle is inheritable, and CreateProcessW is called with inheritance on, so the child
  // writes its output and errors to the same file.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE log = CreateFileW(std::filesystem::path(logPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                           &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return -1;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = log;
  startup.hStdError = log;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  // The parent's copy is closed right after the start; the child keeps its inherited one.
  CloseHandle(log);
  if (!started) return -1;
  WaitForSingleObject(process.hProcess, INFINITE);
  // Starts at 1 so that a failed GetExitCodeProcess reads as failure, never as success.
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

#else

int RunProgram(const std::vector<std::string>& argv, const std::string& logPath) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, the log is opened as descriptor 1, and the next action copies it onto 2; the
  // actions run in this order, so both streams reach the file.
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  // A wait interrupted by a signal is retried; any other error gives -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal also gives -1.
  if (!WIFEXITED(status)) return -1;
  // posix_spawnp reports a missing program through the child: exit 127.
  return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
}

#endif

}  // namespace refontis::tools
