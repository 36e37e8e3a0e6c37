// Who answers the run, where its steps are written, and which exit code it ends with. The
// run itself is the application's, the same in every mode.
#include "app/deploy/deployment.h"

#include "app/deploy/deploy_log.h"
#include "app/deploy/exit_codes.h"
#include "app/deploy/quiet_ui.h"
#include "app/environment_checks.h"
#include "app/refontis_app.h"

namespace refontis::app::deploy {
namespace {

// The arguments as the log shows them: at most their first 2048 bytes (a refused line may be
// anything its starter passed).
std::string Joined(std::span<const std::string> arguments) {
  // The cut is checked after each argument is added, so the text keeps its first 2048 bytes plus
  // "..." and later arguments are skipped; an empty argument list reads "(none)".
  constexpr size_t kShownBytes = 2048;
  std::string text;
  for (const std::string& a : arguments) {
    text += (text.empty() ? "" : " ") + a;
    if (text.size() > kShownBytes) return text.substr(0, kShownBytes) + "...";
  }
  return text.empty() ? "(none)" : text;
}

// Writes two lines: the program and its arguments, then the system name (or "unreadable" when
// GetOSVersionCode leaves it empty), the OS code, administrator rights and the user's language.
void LogStart(DeployLog& log, platform::Platform& platform,
              std::span<const std::string> arguments) {
  log.Line("program: " + platform.ExecutableStem() + ", arguments: " + Joined(arguments));
  std::string name;
  const int osCode = GetOSVersionCode(platform, &name);
  log.Line("system: " + (name.empty() ? std::string("unreadable") : name) + " (OS code " +
           std::to_string(osCode) +
           "), administrator: " + (platform.IsAdministrator() ? "yes" : "no") + ", language: " +
           (platform.UserLanguage() == platform::UiLanguage::kJapanese ? "Japanese" : "English"));
}

// Each RunEnd value has its own text; the return after the switch only serves a value outside the
// enumeration.
std::string EndText(const RunOutcome& outcome) {
  switch (outcome.end) {
    case RunEnd::kUnfinished:
      return "the run ended without an outcome";
    case RunEnd::kAnotherCopy:
      return "another copy of the program is running";
    case RunEnd::kNoDesktop:
      return "no interactive desktop";
    case RunEnd::kConfigurationRefused:
      return "refused: the embedded configuration (message 119)" +
             (outcome.configurationProblem.empty() ? std::string()
                                                   : ": " + outcome.configurationProblem);
    case RunEnd::kEnvironmentRefused:
      return "refused by the environment check (OS code " + std::to_string(outcome.osCode) + ")";
    case RunEnd::kStartPageStopped:
      return "stopped at the start page";
    case RunEnd::kNoPatches:
      return "refused: no patch (message 112)";
    case RunEnd::kNothingFound:
      return "no installed font needs this revision (message 107)";
    case RunEnd::kListStopped:
      return std::to_string(outcome.fontsFound) + " font(s) found, none changed";
    case RunEnd::kRevised:
      return "jobs ended with result " + std::to_string(outcome.jobResult) + ": " +
             std::to_string(outcome.fontsRevised) + " of " + std::to_string(outcome.fontsFound) +
             " font(s) revised, " + std::to_string(outcome.swapsScheduled) +
             " of them at the next start";
  }
  return {};
}

// The closing message and restart lines belong only to a run that revised; every end gets the
// exit-code line last.
void LogEnd(DeployLog& log, const RunOutcome& outcome, int exitCode) {
  log.Line("end: " + EndText(outcome));
  if (outcome.end == RunEnd::kRevised) {
    log.Line("closing message " + std::to_string(outcome.closingMessage) + ": " +
             outcome.closingText);
    if (outcome.restartStarted) {
      log.Line("restart: started");
    } else if (outcome.restartAsked) {
      log.Line("restart: asked, refused by the system (message 125)");
    } else {
      log.Line("restart: not started");
    }
  }
  log.Line("exit code " + std::to_string(exitCode));
}

// A refused command line yields no usable /log, so the default path is used; the refusal is
// already ASCII, hence Utf8Line, and the message box appears only where a desktop exists.
int Refuse(const std::string& refusal, platform::Platform& platform,
           std::span<const std::string> arguments) {
  DeployLog log(platform, DefaultLogPath(platform));
  LogStart(log, platform, arguments);
  log.Utf8Line("refused: " + refusal);
  log.Line("exit code " + std::to_string(kExitInvalidArgument));
  if (platform.HasInteractiveDesktop()) platform.ShowMessage(refusal);
  return kExitInvalidArgument;
}

}  // namespace

int RunProgram(std::span<const std::string> arguments, SwitchStyle style, Ui& dialogs,
               platform::Platform& platform) {
  const ParsedArguments parsed = ParseArguments(arguments, style);
  if (!parsed.accepted) return Refuse(parsed.refusal, platform, arguments);
  const DeployOptions& options = parsed.options;

  const bool silent = options.Silent();
  // An explicit log path wins; a silent run falls back to the default path; a run with dialogs and
  // no /log gets an empty path and logs nothing.
  DeployLog log(platform, options.logPath ? *options.logPath
                          : silent        ? DefaultLogPath(platform)
                                          : std::string());
  if (options.any) LogStart(log, platform, arguments);
  QuietAnswers answers;
  answers.check = options.check;
  // The lambda holds log by reference and reads the count when the end dialog asks, after every
  // JobEnded has counted its swap: the restart is taken only with the switch and at least one
  // scheduled swap.
  answers.restartWanted = [&] { return options.restart && log.SwapsScheduled() > 0; };
  QuietUi quiet(log, answers);

  RunSettings settings;
  settings.sink = &log;
  settings.silent = silent;
  // A silent run is told it needs no desktop and is answered by QuietUi instead of the dialogs.
  settings.needsDesktop = !silent;
  CRefontisApp application(silent ? static_cast<Ui&>(quiet) : dialogs, platform);
  const RunOutcome outcome = application.Run(settings);

  // kListStopped counts as fonts needing revision only for a check, so the run kind must be passed
  // as the options chose it.
  const int exitCode = ExitCodeFor(outcome, options.check ? RunKind::kCheck : RunKind::kRevision);
  if (outcome.end == RunEnd::kNoDesktop) {
    // Nobody saw anything: the reason must be found somewhere.
    DeployLog reason(platform, log.Path().empty() ? DefaultLogPath(platform) : log.Path());
    if (!options.any) LogStart(reason, platform, arguments);
    reason.Line(
        "refused: no interactive desktop (a service, session 0 or no terminal): "
        "nobody could answer the dialogs; start the program with " +
        std::string(style == SwitchStyle::kWindows ? "/quiet" : "--quiet"));
    reason.Line("exit code " + std::to_string(exitCode));
    return exitCode;
  }
  // Without arguments the program ends as it always did.
  if (!options.any) return 0;
  LogEnd(log, outcome, exitCode);
  return exitCode;
}

}  // namespace refontis::app::deploy
