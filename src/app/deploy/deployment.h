// The program's start from its command line: the dialogs' run of old without arguments, or the
// run a deployment asked for (quiet, check, logged), ending with an exit code a deployment
// system understands.
#pragma once

#include <span>
#include <string>

#include "app/deploy/arguments.h"
#include "app/ui.h"
#include "platform/platform.h"

namespace refontis::app::deploy {

// Runs the program for `arguments` (after the program's name; code page 932 texts on Windows)
// and returns its exit code. `dialogs` shows the dialogs of a run that is not silent.
int RunProgram(std::span<const std::string> arguments, SwitchStyle style, Ui& dialogs,
               platform::Platform& platform);

}  // namespace refontis::app::deploy
