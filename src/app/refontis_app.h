// The application: one running copy, the main dialog, and the clean-up at the end.
#pragma once

#include "app/run_report.h"
#include "app/ui.h"
#include "platform/platform.h"

namespace refontis::app {

struct RunSettings {
  RunReportSink* sink = nullptr;  // hears of each step
  // Shows no message of its own: the code page's refusal is left to the caller.
  bool silent = false;
  // Ends before the dialogs where nobody can see or answer them.
  bool needsDesktop = false;
};

class CRefontisApp {
 public:
  CRefontisApp(Ui& ui, platform::Platform& platform) : ui_(ui), platform_(platform) {}
  // Runs the program; false in every case, as the framework's start-up does (the program
  // then ends). `ran` tells whether the main dialog was shown.
  bool InitInstance(bool* ran = nullptr);
  // The same run, telling how it ended.
  RunOutcome Run(const RunSettings& settings);

 private:
  Ui& ui_;
  platform::Platform& platform_;
};

}  // namespace refontis::app
