// refontis: the font revision program, in the terminal. Everything it needs is embedded in it;
// without arguments it is the dialogs' run, and a deployment's switches (--quiet, --restart,
// --log=PATH, --check) run it without a terminal.
#include <string>
#include <vector>

#include "app/deploy/deployment.h"
#include "app/terminal/terminal_ui.h"
#include "platform/embedded_resources.h"
#include "platform/posix/posix_platform.h"

int main(int argc, char** argv) {
  auto& platform =
      static_cast<refontis::platform::PosixPlatform&>(refontis::platform::NativePlatform());
  refontis::RegisterEmbeddedResources(platform.Resources());
  // The terminal is taken only when the first dialog is shown: a quiet run never takes it.
  refontis::app::TerminalUi ui;
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return refontis::app::deploy::RunProgram(arguments, refontis::app::deploy::SwitchStyle::kPosix,
                                           ui, platform);
}
