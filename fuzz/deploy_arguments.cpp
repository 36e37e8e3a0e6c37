// Fuzzes the deployment switches' reader: arbitrary bytes split into an argument list at zero
// bytes, read in both conventions; what is accepted must be exactly what the switches say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/deploy/arguments.h"

namespace {

using refontis::app::deploy::ParseArguments;
using refontis::app::deploy::ParsedArguments;
using refontis::app::deploy::SwitchStyle;

void Check(const std::vector<std::string>& arguments, SwitchStyle style) {
  const ParsedArguments parsed = ParseArguments(arguments, style);
  if (!parsed.accepted) {
    // One printable line, bounded whatever the input.
    if (parsed.refusal.empty() || parsed.refusal.size() > 400) std::abort();
    for (const char c : parsed.refusal) {
      if (c < 0x20 || c >= 0x7F) std::abort();
    }
    return;
  }
  if (arguments.size() > refontis::app::deploy::kMaxArguments) std::abort();
  if (parsed.options.any != !arguments.empty()) std::abort();
  if (parsed.options.restart && (!parsed.options.quiet || parsed.options.check)) std::abort();
  if (parsed.options.logPath) {
    const std::string& path = *parsed.options.logPath;
    if (path.empty() || path.size() > refontis::app::deploy::kMaxArgumentBytes) std::abort();
    bool named = false;  // the path is the tail of one of the arguments
    for (const std::string& a : arguments) {
      if (a.size() > path.size() && a.compare(a.size() - path.size(), path.size(), path) == 0) {
        named = true;
      }
    }
    if (!named) std::abort();
  }
  // Every accepted argument starts with its convention's prefix.
  for (const std::string& a : arguments) {
    if (style == SwitchStyle::kPosix && a.compare(0, 2, "--") != 0) std::abort();
    if (style == SwitchStyle::kWindows && a[0] != '/' && a[0] != '-') std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back() += static_cast<char>(data[i]);
    }
  }
  if (size == 0) arguments.clear();
  Check(arguments, SwitchStyle::kWindows);
  Check(arguments, SwitchStyle::kPosix);
  return 0;
}
