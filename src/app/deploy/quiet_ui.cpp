// The quiet back-end: windows that exist only as texts, answered from a table.
#include "app/deploy/quiet_ui.h"

#include <map>
#include <string>

#include "app/dialog_resources.h"

namespace refontis::app::deploy {
namespace {

class QuietWindow : public DialogWindow {
 public:
  QuietWindow(int templateId, platform::UiLanguage language) : templateId_(templateId) {
    for (const DialogTemplate& t : DialogTemplates(language)) {
      if (t.id != templateId) continue;
      for (const ControlTemplate& c : t.controls) {
        if (c.id >= 0) texts_[c.id] = c.text;
      }
    }
  }
  int TemplateId() const override { return templateId_; }
  void SetItemText(int id, const std::string& text) override { texts_[id] = text; }
  std::string GetItemText(int id) const override {
    const auto it = texts_.find(id);
    return it == texts_.end() ? std::string() : it->second;
  }
  void UpdateItem(int) override {}
  void SetProgressPosition(int, int) override {}
  void Show(bool visible) override { visible_ = visible; }
  bool IsVisible() const override { return visible_; }
  void Update() override {}
  void EndDialog(int result) override {
    ended_ = true;
    result_ = result;
  }
  void ListInsertColumn(int, const std::string&, int) override {}
  void ListSetFullRowSelect(int) override {}
  void ListInsertItem(int, int, const std::string&, const std::string&) override { ++listItems_; }
  bool HasSystemMenu() const override { return false; }
  void AppendSystemMenuItem(int, const std::string&) override {}
  void SetIcons() override {}

  bool Ended() const { return ended_; }
  int Result() const { return result_; }
  int ListItems() const { return listItems_; }

 private:
  int templateId_;
  std::map<int, std::string> texts_;
  bool visible_ = false;
  bool ended_ = false;
  int result_ = 0;
  int listItems_ = 0;
};

// The message a dialog shows, or nothing for a dialog without one.
std::string MessageOf(const QuietWindow& window) {
  switch (window.TemplateId()) {
    case kMessageDialog:
    case kOkDialog:
      return window.GetItemText(kMessageText);
    case kEndDialog:
    case kNormalEndDialog:
      return window.GetItemText(kEndText);
    default:
      return {};
  }
}

std::string ButtonName(int id) {
  if (id == kIdOk) return "OK";
  if (id == kIdCancel) return "cancel";
  return std::to_string(id);
}

}  // namespace

int QuietUi::Answer(int templateId, int listItems) const {
  switch (templateId) {
    case kStartDialog:
      return kIdOk;  // "次へ"
    // The list: revise every font found; the check stops there, as does an empty list.
    case kMainDialog:
      return answers_.check || listItems == 0 ? kIdCancel : kIdOk;
    // Only the stop this back-end itself pressed asks to be confirmed.
    case kMessageDialog:
      return kIdOk;
    case kOkDialog:
    case kEndDialog:
      return kIdOk;
    case kNormalEndDialog:
      return answers_.restartWanted() ? kIdOk : kIdCancel;  // "再起動"
    default:
      return kIdCancel;  // whatever else asks: the answer that changes nothing more
  }
}

int QuietUi::RunModal(int templateId, DialogEvents& events, DialogWindow*) {
  QuietWindow window(templateId, Language());
  events.OnInitDialog(window);
  const std::string message = MessageOf(window);
  // Named by its number too: a reader of another language can look it up.
  if (!message.empty()) {
    const int id = events.MessageId();
    log_.Line((id != 0 ? "message " + std::to_string(id) + ": " : std::string("message: ")) +
              message);
  }
  for (int asked = 0; !window.Ended(); ++asked) {
    if (asked == kMaxAnswersPerDialog) {
      log_.Line("dialog " + std::to_string(templateId) + " did not end: closed with cancel");
      window.EndDialog(kIdCancel);
      break;
    }
    const int answer = Answer(templateId, window.ListItems());
    if (!message.empty() || templateId == kStartDialog) {
      log_.Line("answered " + ButtonName(answer) + " (dialog " + std::to_string(templateId) + ")");
    }
    events.OnCommand(window, answer);
  }
  events.OnDestroyed();
  return window.Result();
}

std::unique_ptr<DialogWindow> QuietUi::CreateModeless(int templateId, DialogEvents&,
                                                      DialogWindow*) {
  return std::make_unique<QuietWindow>(templateId, Language());
}

}  // namespace refontis::app::deploy
