// The exit codes a deployment system reads (Windows Installer's, which Intune, Configuration
// Manager and startup scripts interpret without configuration), and how a run maps to them.
#pragma once

#include "app/run_report.h"

namespace refontis::app::deploy {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFontsNeedRevision = 1;        // check: some installed font is old
inline constexpr int kExitNoAdministratorRights = 5;    // ERROR_ACCESS_DENIED
inline constexpr int kExitInvalidArgument = 87;         // ERROR_INVALID_PARAMETER
inline constexpr int kExitNoInteractiveDesktop = 1459;  // ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION
inline constexpr int kExitStoppedByUser = 1602;         // ERROR_INSTALL_USEREXIT
inline constexpr int kExitFailure = 1603;               // ERROR_INSTALL_FAILURE
inline constexpr int kExitAnotherCopy = 1618;           // ERROR_INSTALL_ALREADY_RUNNING
inline constexpr int kExitUnsupportedSystem = 1633;     // ERROR_INSTALL_PLATFORM_UNSUPPORTED
inline constexpr int kExitRestartStarted = 1641;        // ERROR_SUCCESS_REBOOT_INITIATED
inline constexpr int kExitRestartRequired = 3010;       // ERROR_SUCCESS_REBOOT_REQUIRED

enum class RunKind { kRevision, kCheck };

// The exit code of a run that ended as `outcome` says.
int ExitCodeFor(const RunOutcome& outcome, RunKind kind);

}  // namespace refontis::app::deploy
