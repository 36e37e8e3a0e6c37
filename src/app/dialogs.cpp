// The program's dialogs and the two progress functions.
#include "app/dialogs.h"

#include "app/language/progress_lines.h"
#include "app/start_page_titles.h"
#include "config/res_file_ctrl.h"
#include "otf/format_text.h"
#include "search/folder_check_ctrl.h"

namespace refontis::app {

// Puts the text stored by SetMessage into the text control that the subclass named for its
// template, so SetMessage has to be called before DoModal.
bool CTextDialog::OnInitDialog(DialogWindow& window) {
  window.SetItemText(textControl_, message_);
  return true;
}

// Runs the message dialog modally over owner. Only the OK id counts as a yes; any other value
// DoModal returns counts as a no.
bool ConfirmStop(Ui& ui, int messageId, DialogWindow* owner) {
  CMessageDialog dialog(ui);
  dialog.SetMessage(LoadString(messageId, ui.Language()), messageId);
  return dialog.DoModal(owner) == kIdOk;
}

// Instance is called for both controllers, so they exist before the start page reads from the
// configuration. The folder-check controller's reference is not used here.
bool CStartDialog::OnInitDialog(DialogWindow& window) {
  CFolderCheckCtrl::Instance(platform_);
  CResFileCtrl& config = CResFileCtrl::Instance(platform_);
  (void)config.GetStartPageText();  // refreshes the title list; the text itself is not shown
  // The template's heading names one product line and its 22 fonts; an updater made for other
  // fonts says so in its configuration's heading, which then takes its place. In English each
  // line the maker gave no English for shows its Japanese.
  const bool english = ui_.Language() == platform::UiLanguage::kEnglish;
  // The English text is chosen only in English and only when the configuration supplied one. An
  // empty English heading or title falls back to the Japanese.
  const auto inLanguage = [english](const std::string& japanese, const std::string& translated) {
    return english && !translated.empty() ? translated : japanese;
  };
  // An empty heading in the configuration leaves the template's own heading in place.
  if (!config.StartPageHeading().empty()) {
    window.SetItemText(kStartHeading,
                       inLanguage(config.StartPageHeading(), config.EnglishStartPageHeading()));
  }
  std::string left, right;
  const auto& titles = config.TitleList();
  const auto& englishTitles = config.EnglishTitleList();
  // Titles below index kStartPageLinesPerColumn fill the left column and all the rest fill the
  // right, each ended by a newline. An index past the end of the English list counts as an empty
  // English title.
  for (size_t i = 0; i < titles.size(); ++i) {
    const std::string title =
        inLanguage(titles[i], i < englishTitles.size() ? englishTitles[i] : std::string());
    (i < kStartPageLinesPerColumn ? left : right) += title + "\n";
  }
  window.SetItemText(kStartLeft, left);
  window.SetItemText(kStartRight, right);
  return true;
}

// OK closes the dialog at once. Cancel closes it only after the user confirms message 102;
// otherwise the start page stays open.
void CStartDialog::OnCommand(DialogWindow& window, int id) {
  if (id == kIdOk) {
    window.EndDialog(kIdOk);
  } else if (id == kIdCancel && ConfirmStop(ui_, 102, &window)) {
    window.EndDialog(kIdCancel);
  }
}

// window_ owns the page until DestroyWindow or the end of this object, and SetSearchText needs
// Create to have run first.
void CWaitDialog::Create(DialogWindow* owner) {
  window_ = ui_.CreateModeless(kWaitDialog, *this, owner);
}

void CWaitDialog::OnCommand(DialogWindow&, int id) {
  if (id == kSearchStop) stop_ = 1;  // Enter and Escape do nothing here
}

// This is called between search steps. Pumping messages here is what lets a click on the stop
// button reach OnCommand. A stop request is confirmed with message 116, and a declined one is
// cleared so the search goes on.
bool CWaitDialog::SetSearchText(const std::string& text) {
  if (!window_->IsVisible()) window_->Show(true);
  ui_.PumpMessages();
  if (stop_ != 0 && !ConfirmStop(ui_, 116, window_.get())) stop_ = 0;
  text_ = ProgressLineIn(text, ui_.Language());
  window_->SetItemText(kSearchText, text_);
  return stop_ != 0;
}

void CProgressDialog::Create(DialogWindow* owner) {
  window_ = ui_.CreateModeless(kProgressDialog, *this, owner);
}

void CProgressDialog::OnCommand(DialogWindow&, int id) {
  if (id == kProgressStop) stop_ = 1;  // Enter and Escape do nothing here
}

// Each report moves both bars and writes their percentages and the two translated lines. Both bars
// reaching 100 keeps the finished page on screen for a further second. A stop is confirmed with
// message 102, as on the main dialog.
bool CProgressDialog::SetProgress(int overall, int current, const std::string& line1,
                                  const std::string& line2) {
  if (!window_->IsVisible()) window_->Show(true);
  ui_.PumpMessages();
  window_->SetProgressPosition(kOverallBar, overall);
  window_->SetProgressPosition(kCurrentBar, current);
  window_->SetItemText(kOverallText, DecimalText(overall) + "%");
  window_->UpdateItem(kOverallText);
  window_->SetItemText(kCurrentText, DecimalText(current) + "%");
  window_->UpdateItem(kCurrentText);
  window_->SetItemText(kProgressLine1, ProgressLineIn(line1, ui_.Language()));
  window_->SetItemText(kProgressLine2, ProgressLineIn(line2, ui_.Language()));
  ui_.Sleep(1);
  if (stop_ != 0 && !ConfirmStop(ui_, 102, window_.get())) stop_ = 0;
  if (overall == 100 && current == 100) ui_.Sleep(1000);
  return stop_ != 0;
}

// owner has to point to the CWaitDialog given together with this callback, because the static_cast
// relies on it. A return of 1 tells the search that a stop was confirmed.
int FolderSearchProc(const char* text, OwnerWindow owner) {
  return static_cast<CWaitDialog*>(owner)->SetSearchText(text) ? 1 : 0;
}

// owner has to point to the CProgressDialog passed to UpdateFont; 1 reports a confirmed stop.
int UpdateProgressProc(int overall, int current, const char* line1, const char* line2,
                       OwnerWindow owner) {
  return static_cast<CProgressDialog*>(owner)->SetProgress(overall, current, line1, line2) ? 1 : 0;
}

}  // namespace refontis::app
