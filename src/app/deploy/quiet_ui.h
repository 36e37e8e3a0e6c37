// The user-interface back-end of a quiet run: no window is made; every dialog is answered as
// the person who deploys expects, and every message goes to the log instead of the screen.
#pragma once

#include <functional>
#include <memory>

#include "app/deploy/deploy_log.h"
#include "app/ui.h"

namespace refontis::app::deploy {

struct QuietAnswers {
  bool check = false;  // stop at the list: search only
  // Asked when the run's success offers the restart: whether to take it.
  std::function<bool()> restartWanted = [] { return false; };
};

class QuietUi : public Ui {
 public:
  QuietUi(DeployLog& log, QuietAnswers answers) : log_(log), answers_(std::move(answers)) {}

  int RunModal(int templateId, DialogEvents& events, DialogWindow* owner) override;
  std::unique_ptr<DialogWindow> CreateModeless(int templateId, DialogEvents& events,
                                               DialogWindow* owner) override;
  void PumpMessages() override {}
  // The pauses are for eyes that watch the pages: nobody watches here.
  void Sleep(int) override {}

  // The button pressed in a dialog of `templateId` whose list holds `listItems` entries.
  int Answer(int templateId, int listItems) const;

 private:
  DeployLog& log_;
  QuietAnswers answers_;
};

// A dialog answered more often than this without ending is ended with "cancel".
inline constexpr int kMaxAnswersPerDialog = 4;

}  // namespace refontis::app::deploy
