// The restart offered for the fonts a failed or stopped run left to the system's next start.
#include "app/scheduled_restart_offer.h"

#include "app/dialog_resources.h"
#include "app/dialogs.h"
#include "app/environment_checks.h"

namespace refontis::app {

void OfferRestartForScheduledFonts(Ui& ui, platform::Platform& platform) {
  CNormalEndDialog offer(ui);
  offer.SetMessage(LoadString(126));
  if (offer.DoModal(nullptr) != kIdOk) return;
  if (RestartWindows(platform)) return;
  COKDialog byHand(ui);
  byHand.SetMessage(LoadString(125));
  byHand.DoModal(nullptr);
}

}  // namespace refontis::app
