// The environment checks, the restart and the redirection guard.
#include "app/environment_checks.h"

#include "app/dialogs.h"

namespace refontis::app {
namespace {

// The name given to every version the table does not list; it always comes with kOsNotSupported.
constexpr char kNoSupport[] = "NOSUPPORTVERSION";

// Stores the name and passes the code through, so each branch of the table can return in one
// expression.
int Named(std::string* name, const char* text, int code) {
  *name = text;
  return code;
}

}  // namespace

// platformId 0, 1 and 2 choose the family, and major and minor then choose the name. Example:
// platformId 2, major 6, minor 1 gives Windows 7 and kOsWindows7, while minor 2 gives
// kOsNotSupported.
int DecideOSVersion(uint32_t platformId, uint32_t major, uint32_t minor,
                    const std::string& servicePack, std::string* name) {
  switch (platformId) {
    case 0:
      return Named(name, "Windows 31", kOsOldWindows);
    case 1:
      if (major != 4) return Named(name, kNoSupport, kOsNotSupported);
      if (minor == 0) {
        // Windows 95 counts as OSR2 when the second character of the service-pack text is 'C'.
        // Both cases give kOsOldWindows.
        return servicePack.size() >= 2 && servicePack[1] == 'C'
                   ? Named(name, "Windows 95 OSR2", kOsOldWindows)
                   : Named(name, "Windows 95", kOsOldWindows);
      }
      if (minor == 10) return Named(name, "Windows 98", kOsOldWindows);
      if (minor == 90) return Named(name, "Windows Me", kOsOldWindows);
      return Named(name, kNoSupport, kOsNotSupported);
    case 2:
      if (major <= 3) return Named(name, "Windows NT 3.5", kOsOldWindows);
      if (major == 4) return Named(name, "Windows NT 4", kOsOldWindows);
      if (major == 6) {
        if (minor == 0) return Named(name, "Windows Vista", kOsVista);
        if (minor == 1) return Named(name, "Windows 7", kOsWindows7);
        if (minor == 3) return Named(name, "Windows 8.1", kOsWindows81);
        return Named(name, kNoSupport, kOsNotSupported);
      }
      // Every major of 10 or above maps to Windows 10, and major 5 falls through to unsupported.
      if (major >= 10) return Named(name, "Windows 10", kOsWindows10);
      return Named(name, kNoSupport, kOsNotSupported);
    default:
      return Named(name, kNoSupport, kOsNotSupported);
  }
}

int GetOSVersionCode(platform::Platform& platform, std::string* name) {
  name->clear();
  const auto version = platform.GetVersion();
  if (!version) return kOsVersionUnreadable;
  // A non-Windows system gets the Windows 10 code, so the later version tests let it through.
  if (version->notWindows) return Named(name, "POSIX", kOsWindows10);  // treated as supported
  return DecideOSVersion(version->platformId, version->majorVersion, version->minorVersion,
                         version->servicePack, name);
}

bool IsAdministrator(platform::Platform& platform) { return platform.IsAdministrator(); }

bool CheckAdministratorRights(platform::Platform& platform) { return IsAdministrator(platform); }

// The checks run in order: unreadable version, old or unsupported version, then rights. Each
// refusal shows its message in an OK dialog before returning. The Vista code passes here
// unchanged.
int CheckEnvironment(platform::Platform& platform, Ui& ui) {
  std::string name;
  const int code = GetOSVersionCode(platform, &name);
  auto refuse = [&](int message, int result) {
    COKDialog dialog(ui);
    dialog.SetMessage(LoadString(message, ui.Language()), message);
    dialog.DoModal(nullptr);
    return result;
  };
  if (code == kOsVersionUnreadable) return refuse(109, code);
  if (code == kOsOldWindows || code == kOsNotSupported) return refuse(110, code);
  if (!CheckAdministratorRights(platform)) return refuse(111, kNoAdministratorRights);
  return code;
}

bool RestartWindows(platform::Platform& platform) { return platform.RestartSystem(); }

// This is also true when the version cannot be read.
bool RevisedFontsNeedRestart(platform::Platform& platform) {
  const auto version = platform.GetVersion();
  return !version || !version->notWindows;
}

// Records whether disabling succeeded. End reverts only in that case and then clears the flag, so
// repeated End calls, the destructor's among them, do nothing.
void Wow64FsRedirectionGuard::Begin() { disabled_ = platform_.DisableFsRedirection(&saved_); }

void Wow64FsRedirectionGuard::End() {
  if (disabled_) {
    platform_.RevertFsRedirection(saved_);
    disabled_ = false;
  }
}

}  // namespace refontis::app
