// Every way a run can end, and the exit code a deployment system must read for it.
#include "app/deploy/exit_codes.h"

#include "app/environment_checks.h"

namespace refontis::app::deploy {
namespace {

int EnvironmentExitCode(int osCode) {
  if (osCode == kNoAdministratorRights) return kExitNoAdministratorRights;
  // Message 109 asks for a restart and another try: no lasting refusal of the system.
  if (osCode == kOsVersionUnreadable) return kExitFailure;
  return kExitUnsupportedSystem;  // 110, and Vista, which ends without a message
}

int RevisionExitCode(const RunOutcome& outcome) {
  if (outcome.jobResult == 6) return kExitStoppedByUser;
  if (outcome.jobResult != 0) return kExitFailure;
  if (outcome.restartStarted) return kExitRestartStarted;
  if (outcome.swapsScheduled > 0) return kExitRestartRequired;
  return kExitSuccess;
}

}  // namespace

int ExitCodeFor(const RunOutcome& outcome, RunKind kind) {
  switch (outcome.end) {
    case RunEnd::kAnotherCopy:
      return kExitAnotherCopy;
    case RunEnd::kNoDesktop:
      return kExitNoInteractiveDesktop;
    case RunEnd::kConfigurationRefused:
      return kExitFailure;
    case RunEnd::kEnvironmentRefused:
      return EnvironmentExitCode(outcome.osCode);
    case RunEnd::kStartPageStopped:
      return kExitStoppedByUser;
    case RunEnd::kNoPatches:
      return kExitFailure;
    case RunEnd::kNothingFound:
      return kExitSuccess;
    // The check answers the list with a stop: the fonts listed still wait for this revision.
    case RunEnd::kListStopped:
      return kind == RunKind::kCheck ? kExitFontsNeedRevision : kExitStoppedByUser;
    case RunEnd::kRevised:
      return RevisionExitCode(outcome);
    case RunEnd::kUnfinished:
      return kExitFailure;
  }
  return kExitFailure;
}

}  // namespace refontis::app::deploy
