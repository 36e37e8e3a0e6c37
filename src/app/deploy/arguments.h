// The switches of a deployment, read from the command line: a pure, bounded reader over the
// argument list (the arguments come from whoever started the program).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace refontis::app::deploy {

// How switches are written: "/quiet" or "-quiet" in any case, "/log:PATH" (Windows), or
// "--quiet", "--log=PATH" (POSIX).
enum class SwitchStyle { kWindows, kPosix };

struct DeployOptions {
  bool quiet = false;    // nothing shown, every question answered as a deployment expects
  bool restart = false;  // with quiet: restart when fonts wait for the next start
  bool check = false;    // search only, change nothing; silent with or without quiet
  std::optional<std::string> logPath;
  // The program was started with switches (without any it is the dialogs' run of old).
  bool any = false;
  // No window at all: quiet or check.
  bool Silent() const { return quiet || check; }
};

struct ParsedArguments {
  bool accepted = false;
  DeployOptions options;
  std::string refusal;  // one ASCII line: which argument, and what is accepted
};

inline constexpr size_t kMaxArguments = 8;
inline constexpr size_t kMaxArgumentBytes = 1024;

// Reads the arguments after the program's name.
ParsedArguments ParseArguments(std::span<const std::string> arguments, SwitchStyle style);

// What the program accepts, as the refusal line names it.
std::string AcceptedSwitches(SwitchStyle style);

}  // namespace refontis::app::deploy
