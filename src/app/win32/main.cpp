// refontis.exe: the font revision program. Everything it needs is embedded in it as resources;
// without arguments it is the dialogs' run, and a deployment's switches (/quiet, /restart,
// /log:PATH, /check) run it without a window.
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/windows_api.h"
// After windows.h.
#include "app/deploy/deployment.h"
#include "app/win32/win32_ui.h"
#include "platform/platform.h"
#include "platform/win32/dll_search.h"
#include "platform/win32/wide_text.h"

namespace {

// The arguments after the program's name, as the program's code page 932 texts. One that code
// page cannot hold is kept as a marker the reader refuses (it holds a control character).
std::vector<std::string> Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) {
    const std::optional<std::string> text = refontis::platform::WideToCp932Exact(wide[i]);
    arguments.push_back(text ? *text : std::string("\x01(not code page 932)"));
  }
  LocalFree(wide);
  return arguments;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Before anything could load a DLL by name.
  refontis::platform::RestrictDllSearchToSystem32();
  refontis::app::Win32Ui ui;
  return refontis::app::deploy::RunProgram(Arguments(),
                                           refontis::app::deploy::SwitchStyle::kWindows, ui,
                                           refontis::platform::NativePlatform());
}
