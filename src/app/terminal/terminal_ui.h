// The terminal back-end of the user interface (ncursesw): each dialog is a framed box laid
// out from its template.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/ui.h"

namespace refontis::app {

class TerminalWindow;

class TerminalUi : public Ui {
 public:
  TerminalUi();
  ~TerminalUi() override;

  int RunModal(int templateId, DialogEvents& events, DialogWindow* owner) override;
  std::unique_ptr<DialogWindow> CreateModeless(int templateId, DialogEvents& events,
                                               DialogWindow* owner) override;
  void PumpMessages() override;
  void Sleep(int milliseconds) override;

  // Called by the windows.
  void Redraw();
  void Forget(TerminalWindow* window);

 private:
  void Start();  // the screen is taken only when the first dialog appears
  // Handles one key for the top window; true when a key was there.
  bool HandleKey(int key);

  bool started_ = false;
  std::vector<TerminalWindow*> stack_;  // bottom to top
};

}  // namespace refontis::app
