// The application: one running copy, the main dialog, and the clean-up at the end.
#include "app/refontis_app.h"

#include "app/refontis_dlg.h"

namespace refontis::app {
namespace {

// Fixed for every copy and version of the program, and unique to it.
constexpr char kMachineWideInstanceName[] =
    "Refontis.Updater.{EF70CDD9-1D0A-415F-B5DD-A9D3536413DA}";

}  // namespace

bool CRefontisApp::InitInstance(bool* ran) {
  const RunOutcome outcome = Run(RunSettings{});
  if (ran != nullptr) {
    *ran = outcome.end != RunEnd::kAnotherCopy;
  }
  return false;
}

RunOutcome CRefontisApp::Run(const RunSettings& settings) {
  RunOutcome outcome;
  // Asked once: every text of the run, the log's messages among them, is in this language.
  ui_.SetLanguage(platform_.UserLanguage());
  // Another copy of this executable is running: end silently.
  // A copy under another file name (a second download, "refontis (1).exe") would take the
  // staging files of this one's jobs for leftovers and remove them: one name for every copy.
  if (!platform_.AcquireSingleInstance(platform_.ExecutableStem() + ".EXE") ||
      !platform_.AcquireSingleInstance(kMachineWideInstanceName)) {
    outcome.end = RunEnd::kAnotherCopy;
    return outcome;
  }
  // A dialog nobody sees would wait for ever, holding the mark that turns away every later copy.
  if (settings.needsDesktop && !platform_.HasInteractiveDesktop()) {
    outcome.end = RunEnd::kNoDesktop;
    return outcome;
  }
  {
    CRefontisDlg dialog(ui_, platform_);
    dialog.Report().SetSink(settings.sink);
    dialog.DoModal();
    outcome = dialog.Report().Outcome();
  }  // the dialog's end deletes the controllers and the temporary configuration file
  return outcome;
}

}  // namespace refontis::app
