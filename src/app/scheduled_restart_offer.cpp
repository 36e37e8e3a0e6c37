// The restart offered for the fonts a failed or stopped run left to the system's next start.
#include "app/scheduled_restart_offer.h"

#include "app/dialog_resources.h"
#include "app/dialogs.h"
#include "app/environment_checks.h"

namespace refontis::app {

RestartAnswer OfferRestartForScheduledFonts(Ui& ui, platform::Platform& platform) {
  RestartAnswer answer;
  CNormalEndDialog offer(ui);
  offer.SetMessage(LoadString(126, ui.Language()), 126);
  if (offer.DoModal(nullptr) != kIdOk) return answer;
  answer.asked = true;
  answer.started = RestartWindows(platform);
  if (answer.started) return answer;
  COKDialog byHand(ui);
  byHand.SetMessage(LoadString(125, ui.Language()), 125);
  byHand.DoModal(nullptr);
  return answer;
}

}  // namespace refontis::app
