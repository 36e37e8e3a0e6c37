// The deployment switches: each argument is checked for its length and bytes before it is
// read, and any argument that is not exactly one of the switches refuses the whole line.
#include "app/deploy/arguments.h"

#include <string_view>

namespace refontis::app::deploy {
namespace {

// At most this many bytes of an argument are quoted, so a refusal stays short whatever the input.
constexpr size_t kQuotedBytes = 60;

// The first four values are indexes into seen in ParseArguments, so kUnknown must stay last.
enum class Switch { kQuiet, kRestart, kCheck, kLog, kUnknown };

// Changes ASCII letters only; every other byte is returned as it is.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// A byte that starts a two-byte code page 932 character.
bool IsCp932LeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The argument as the refusal quotes it: its first bytes, each character that is not printable
// ASCII as one '?' (a two-byte code page 932 character on Windows too).
std::string Quoted(std::string_view argument, SwitchStyle style) {
  std::string quoted = "\"";
  // At most kQuotedBytes of the argument are shown.
  const size_t shown = argument.size() < kQuotedBytes ? argument.size() : kQuotedBytes;
  for (size_t i = 0; i < shown; ++i) {
    const char c = argument[i];
    if (c >= 0x20 && c < 0x7F) {
      quoted += c;
      continue;
    }
    quoted += '?';
    // The second byte of a CP932 pair is skipped, so on Windows "\x83\x65" prints as one '?',
    // while with POSIX switches it prints as two.
    if (style == SwitchStyle::kWindows && IsCp932LeadByte(static_cast<unsigned char>(c))) ++i;
  }
  // A 61-byte argument shows its first 60 bytes and then "...".
  if (argument.size() > kQuotedBytes) quoted += "...";
  return quoted + "\"";
}

// value is a view into the argument, so it is valid only as long as that string lives.
struct Token {
  Switch kind = Switch::kUnknown;
  bool hasValue = false;
  std::string_view value;
};

// Takes '/' or '-', a name of any case, and a value after the first colon: "/log:C:\x" gives the
// value "C:\x". A lone "/" is too short and stays unknown.
Token ReadWindows(std::string_view argument) {
  Token token;
  if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-')) return token;
  std::string_view body = argument.substr(1);
  const size_t colon = body.find(':');
  if (colon != std::string_view::npos) {
    token.hasValue = true;
    token.value = body.substr(colon + 1);
    body = body.substr(0, colon);
  }
  if (EqualsIgnoringCase(body, "quiet")) token.kind = Switch::kQuiet;
  if (EqualsIgnoringCase(body, "restart")) token.kind = Switch::kRestart;
  if (EqualsIgnoringCase(body, "check")) token.kind = Switch::kCheck;
  if (EqualsIgnoringCase(body, "log")) token.kind = Switch::kLog;
  return token;
}

// The name must match case exactly, and "--" alone is too short to be anything but unknown.
Token ReadPosix(std::string_view argument) {
  Token token;
  if (argument.size() < 3 || argument.substr(0, 2) != "--") return token;
  std::string_view body = argument.substr(2);
  const size_t equals = body.find('=');
  if (equals != std::string_view::npos) {
    token.hasValue = true;
    token.value = body.substr(equals + 1);
    body = body.substr(0, equals);
  }
  if (body == "quiet") token.kind = Switch::kQuiet;
  if (body == "restart") token.kind = Switch::kRestart;
  if (body == "check") token.kind = Switch::kCheck;
  if (body == "log") token.kind = Switch::kLog;
  return token;
}

// Appends the accepted switches to the reason; the result carries no options.
ParsedArguments Refuse(std::string text, SwitchStyle style) {
  ParsedArguments parsed;
  parsed.refusal = std::move(text) + "; accepted: " + AcceptedSwitches(style);
  return parsed;
}

// Bytes at 0x80 and above pass, so arguments holding CP932 text are not refused here.
bool HasControlByte(std::string_view argument) {
  for (const char c : argument) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

std::string AcceptedSwitches(SwitchStyle style) {
  return style == SwitchStyle::kWindows
             ? "/quiet [/restart] [/log:PATH], /check [/log:PATH], /log:PATH"
             : "--quiet [--restart] [--log=PATH], --check [--log=PATH], --log=PATH";
}

// Checks in this order: the argument count, then per argument the length, control bytes, kind,
// repeats and value, and finally the combinations; the first failure refuses the whole line.
ParsedArguments ParseArguments(std::span<const std::string> arguments, SwitchStyle style) {
  const std::string_view prefix = style == SwitchStyle::kWindows ? "/" : "--";
  if (arguments.size() > kMaxArguments) {
    return Refuse("too many arguments (" + std::to_string(arguments.size()) + ")", style);
  }
  ParsedArguments parsed;
  DeployOptions& options = parsed.options;
  bool seen[4] = {};
  for (const std::string& argument : arguments) {
    if (argument.size() > kMaxArgumentBytes) {
      return Refuse("argument " + Quoted(argument, style) + " is longer than " +
                        std::to_string(kMaxArgumentBytes) + " bytes",
                    style);
    }
    if (HasControlByte(argument)) {
      return Refuse("argument " + Quoted(argument, style) + " holds a control character", style);
    }
    const Token token =
        style == SwitchStyle::kWindows ? ReadWindows(argument) : ReadPosix(argument);
    if (token.kind == Switch::kUnknown) {
      return Refuse("unknown argument " + Quoted(argument, style), style);
    }
    const auto index = static_cast<size_t>(token.kind);
    // Repeats are found by kind, so "/quiet" and "-QUIET" count as the same switch.
    if (seen[index]) return Refuse("argument " + Quoted(argument, style) + " given twice", style);
    seen[index] = true;
    if (token.kind == Switch::kLog) {
      // "/log:" and a bare "--log" both name no file and are refused.
      if (!token.hasValue || token.value.empty()) {
        return Refuse("argument " + Quoted(argument, style) + " names no log file", style);
      }
      options.logPath = std::string(token.value);
    } else if (token.hasValue) {
      return Refuse("argument " + Quoted(argument, style) + " takes no value", style);
    }
    if (token.kind == Switch::kQuiet) options.quiet = true;
    if (token.kind == Switch::kRestart) options.restart = true;
    if (token.kind == Switch::kCheck) options.check = true;
  }
  const std::string p(prefix);
  // This check runs before the one below, so "/check /restart" gets this message rather than the
  // one about quiet.
  if (options.check && options.restart) {
    return Refuse(p + "check changes nothing: " + p + "restart cannot go with it", style);
  }
  if (options.restart && !options.quiet) return Refuse(p + "restart needs " + p + "quiet", style);
  // An empty argument list is accepted, with any false and every switch off.
  options.any = !arguments.empty();
  parsed.accepted = true;
  return parsed;
}

}  // namespace refontis::app::deploy
