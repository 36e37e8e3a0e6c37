// The application: one running copy, the main dialog, and the clean-up at the end.
#include "app/refontis_app.h"

#include "app/environment_checks.h"
#include "app/refontis_dlg.h"

namespace refontis::app {
namespace {

// Fixed for every copy and version of the program, and unique to it.
constexpr char kMachineWideInstanceName[] =
    "Refontis.Updater.{EF70CDD9-1D0A-415F-B5DD-A9D3536413DA}";

}  // namespace

bool CRefontisApp::InitInstance(bool* ran) {
  if (ran != nullptr) *ran = false;
  // Under another code page every text would be garbled: refuse before anything else shows.
  if (!CheckCodePage(platform_)) return false;
  // Another copy of this executable is running: end silently.
  if (!platform_.AcquireSingleInstance(platform_.ExecutableStem() + ".EXE")) return false;
  // A copy under another file name (a second download, "refontis (1).exe") would take the
  // staging files of this one's jobs for leftovers and remove them: one name for every copy.
  if (!platform_.AcquireSingleInstance(kMachineWideInstanceName)) return false;
  {
    CRefontisDlg dialog(ui_, platform_);
    dialog.DoModal();
    if (ran != nullptr) *ran = true;
  }  // the dialog's end deletes the controllers and the temporary configuration file
  return false;
}

}  // namespace refontis::app
