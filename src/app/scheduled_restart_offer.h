// The restart offered after a run that ended early when some of its fonts had already been
// left to the system's next start (they were held open): without a restart they stay old.
#pragma once

#include "app/ui.h"
#include "platform/platform.h"

namespace refontis::app {

// Tells the user that those fonts take effect at the next start (message 126) and restarts
// when the user chooses "再起動"; a refused restart asks the user to restart by hand (125).
struct RestartAnswer {
  bool asked = false;    // the offer was answered "再起動"
  bool started = false;  // ... and the system accepted the restart
};

RestartAnswer OfferRestartForScheduledFonts(Ui& ui, platform::Platform& platform);

}  // namespace refontis::app
