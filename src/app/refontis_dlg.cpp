// The main dialog and the run flow.
#include "app/refontis_dlg.h"

#include <cstdio>
#include <vector>

#include "app/dialog_resources.h"
#include "app/dialogs.h"
#include "app/environment_checks.h"
#include "app/language/program_texts.h"
#include "app/scheduled_restart_offer.h"
#include "config/res_file_ctrl.h"
#include "otf/format_text.h"
#include "otf/open_type_manager.h"
#include "otf/path_parts.h"
#include "patch/result_codes.h"
#include "platform/system_names.h"
#include "search/folder_check_ctrl.h"

namespace refontis::app {
namespace {

// The pause after each revised font, in milliseconds, passed to ui_.Sleep.
constexpr int kPauseAfterFontMs = 300;
constexpr char kFontCacheFile[] = "fntcache.dat";

// Loads the message in the given language and formats it with one argument.
std::string FormatMessage(int id, platform::UiLanguage language, const std::string& argument) {
  return FormatText(LoadString(id, language).c_str(), argument);
}

// Vista is not listed, so its code, which CheckEnvironment returns without a message, still ends
// the run.
bool AcceptedOs(int code) {
  return code == kOsWindows7 || code == kOsWindows81 || code == kOsWindows10;
}

}  // namespace

// The two controllers are created through Instance during the run. Deleting them here ties their
// lifetime to this dialog.
CRefontisDlg::~CRefontisDlg() {
  if (CFolderCheckCtrl::HasInstance()) CFolderCheckCtrl::DeleteInstance();
  if (CResFileCtrl::HasInstance()) CResFileCtrl::DeleteInstance();
}

void CRefontisDlg::ShowOk(int messageId, DialogWindow* owner) {
  COKDialog dialog(ui_);
  dialog.SetMessage(LoadString(messageId, ui_.Language()), messageId);
  dialog.DoModal(owner);
}

// The steps run in a fixed order: configuration, environment, start page, list set-up, search and
// list fill. Each refusal records its RunEnd and ends the dialog with 0, except the configuration
// refusal, which leaves the empty dialog open.
bool CRefontisDlg::OnInitDialog(DialogWindow& window) {
  if (window.HasSystemMenu()) {
    const std::string about = LoadString(101, ui_.Language());
    if (!about.empty()) window.AppendSystemMenuItem(kAboutCommand, about);
  }
  window.SetIcons();

  CResFileCtrl& config = CResFileCtrl::Instance(platform_);
  // Both counts have to be nonzero and equal. Example: 3 configured and 2 entries is refused with
  // message 119.
  if (config.ConfiguredCount() == 0 || config.EntryCount() == 0 ||
      config.ConfiguredCount() != config.EntryCount()) {
    report_.ConfigurationProblem(platform_.ResourceProblem());
    ShowOk(119, nullptr);
    report_.Ended(RunEnd::kConfigurationRefused);
    return false;  // the empty main dialog stays: execute gives 108, stop closes it
  }
  CFolderCheckCtrl& search = CFolderCheckCtrl::Instance(platform_);

  const int osCode = CheckEnvironment(platform_, ui_);
  report_.Environment(osCode);
  if (!AcceptedOs(osCode)) {
    report_.Ended(RunEnd::kEnvironmentRefused);
    window.EndDialog(0);
    return false;
  }
  CStartDialog start(ui_, platform_);
  if (start.DoModal(&window) == kIdCancel) {
    report_.Ended(RunEnd::kStartPageStopped);
    window.EndDialog(0);
    return false;
  }
  window.ListInsertColumn(kFontList, ProgramText(ProgramTextId::kFontListHeading, ui_.Language()),
                          600);
  window.ListSetFullRowSelect(kFontList);
  // With no patches there is nothing to search for, so the search page is never created.
  if (search.PatchCount() == 0) {
    ShowOk(112, nullptr);
    report_.Ended(RunEnd::kNoPatches);
    window.EndDialog(0);
    return false;
  }

  CWaitDialog wait(ui_);
  wait.Create(&window);
  wait.Window()->Show(true);
  wait.Window()->Update();
  // A stopped search goes on with what it found so far.
  (void)search.SearchFonts(FolderSearchProc, &wait);
  if (search.FoundCount() == 0) {
    wait.DestroyWindow();
    ShowOk(107, nullptr);
    report_.Ended(RunEnd::kNothingFound);
    window.EndDialog(0);
    return false;
  }
  // Each found font becomes a list row, shown with its path shortened to kShownPathBytes. The
  // report gets version 0 for a record without a patch entry.
  for (size_t i = 0; i < search.FoundCount(); ++i) {
    window.ListInsertItem(
        kFontList, static_cast<int>(i),
        platform::ShortenedForDisplay(search.Found(i).path, platform::kShownPathBytes),
        search.Found(i).systemPath);
    const PatchEntry* entry = search.Found(i).patch;
    report_.FontFound(search.Found(i).path, entry != nullptr ? entry->version : 0);
  }
  wait.DestroyWindow();
  window.Update();
  return true;
}

void CRefontisDlg::OnCommand(DialogWindow& window, int id) {
  if (id == kIdOk) OnExecute(window);
  if (id == kIdCancel) OnStop(window);
}

// Only the bits above the low four are compared, so 0x0013 matches kAboutCommand just as 0x0010
// does.
void CRefontisDlg::OnSysCommand(DialogWindow& window, int id) {
  if ((id & 0xFFF0) == kAboutCommand) {
    CAboutDlg about(ui_);
    about.DoModal(&window);
  }
}

void CRefontisDlg::OnStop(DialogWindow& window) {
  if (!ConfirmStop(ui_, 102, &window)) return;
  report_.Ended(RunEnd::kListStopped);
  window.EndDialog(kIdCancel);
}

// Maps an update result to a string-table id. Result 0 chooses between the restart and the
// no-restart text, and any result not listed, e.g. 9, gives 106.
int CRefontisDlg::ClosingMessage(int result) {
  switch (result) {
    case 0:
      return RevisedFontsNeedRestart(platform_) ? 105 : kRevisedNoRestartMessage;
    case 1:
      return 114;
    case 7:
      return 113;
    case 8:
      return 120;
    case 10:
      return 121;
    case 11:
      return 122;
    case 12:
      return 123;
    case 13:
      return 124;
    default:
      return 106;
  }
}

// 105, 106 and 127 take no argument. 113 gets the patch file's name, or the font's name when there
// is no entry, without its folder. Every other message gets the font's path.
std::string CRefontisDlg::ClosingText(int result, const std::string& path,
                                      const PatchEntry* entry) {
  const int message = ClosingMessage(result);
  const platform::UiLanguage language = ui_.Language();
  switch (message) {
    case 105:
    case 106:
    case kRevisedNoRestartMessage:
      return LoadString(message, language);
    case 113: {
      const PathParts parts = SplitPath(entry != nullptr ? entry->patchFileName : path,
                                        platform::PathStyle::kWindowsCp932);
      return FormatMessage(113, language, parts.stem + parts.extension);
    }
    default:
      return FormatMessage(message, language, path);
  }
}

// Fonts are revised one at a time, each by its own COpenTypeManager. The first nonzero result
// stops the loop, and last then names the font that failed. Only fonts that succeeded go to
// NotifyFontChange.
void CRefontisDlg::OnExecute(DialogWindow& window) {
  CFolderCheckCtrl& search = CFolderCheckCtrl::Instance(platform_);
  const size_t n = search.FoundCount();
  // Reached when the list is empty, e.g. after the configuration refusal leaves the main dialog
  // open.
  if (n == 0) {
    ShowOk(108, &window);
    return;
  }
  window.Show(false);
  CProgressDialog progress(ui_);
  progress.Create(&window);
  progress.Window()->Show(true);
  progress.Window()->Update();

  int result = 0;
  size_t last = 0;
  std::vector<std::string> revised;
  bool scheduled = false;  // some font of this run waits for the system's next start
  for (size_t i = 0; i < n; ++i) {
    last = i;
    const FoundFontRecord& record = search.Found(i);
    auto font = std::make_unique<COpenTypeManager>(platform_);
    // A record without its entry cannot come from the search; no patch then rebuilds it.
    result =
        record.patch == nullptr
            ? kUpdatePatchUnreadable
            : font->UpdateFont(record.path, record.systemPath, *record.patch, UpdateProgressProc,
                               &progress, static_cast<int>(n), static_cast<int>(i));
    // Once set, scheduled stays set, so a font that waits for a restart still leads to an offer
    // even if a later font fails.
    if (font->swapScheduled) scheduled = true;
    if (result == kUpdateCopyFailed && !font->swapRefusedOn.empty()) {
      report_.SwapRefused(record.path, font->swapRefusedOn);
    }
    report_.JobEnded(record.path, result, font->swapScheduled);
    font.reset();
    if (result != 0) break;
    revised.push_back(record.systemPath);
    ui_.Sleep(kPauseAfterFontMs);
  }
  progress.DestroyWindow();

  // After full success last is the final font; the closing texts for result 0 do not use its path.
  const FoundFontRecord& failed = search.Found(last);
  const std::string text = ClosingText(result, failed.path, failed.patch);
  const int message = ClosingMessage(result);
  report_.JobsEnded(result, message, text);
  platform_.NotifyFontChange(revised);
  // Three endings. Success with nothing waiting shows a plain end. Success needing a restart
  // offers one and reports a refusal with 125. A failure shows its text and, if a font was
  // scheduled, offers the restart separately.
  if (result == 0 && !RevisedFontsNeedRestart(platform_) && !scheduled) {
    // Nothing waits for a restart: the closing message says so and offers none.
    DeleteFontCache();
    CEndDialog end(ui_);
    end.SetMessage(text, message);
    end.DoModal(nullptr);
  } else if (result == 0) {
    DeleteFontCache();
    CNormalEndDialog end(ui_);
    end.SetMessage(text, message);
    // A refused restart would leave the user waiting for one that never comes.
    const bool restart = end.DoModal(nullptr) == kIdOk;
    const bool started = restart && RestartWindows(platform_);
    report_.Restart(restart, started);
    if (restart && !started) ShowOk(125, nullptr);
  } else {
    CEndDialog end(ui_);
    end.SetMessage(text, message);
    end.DoModal(nullptr);
    if (scheduled) {
      const RestartAnswer answer = OfferRestartForScheduledFonts(ui_, platform_);
      report_.Restart(answer.asked, answer.started);
    }
  }
  window.EndDialog(kIdOk);
}

// Deletes the files the search recorded as downloads first, then the font cache in the system
// folder. Redirection is switched off only around each single file call and back on in between.
void CRefontisDlg::DeleteFontCache() {
  CFolderCheckCtrl& search = CFolderCheckCtrl::Instance(platform_);
  for (size_t i = 0; i < search.DownloadCount(); ++i) {
    if (platform_.DeleteSeenFile(search.DownloadSeen(i))) report_.FileDeleted(search.Download(i));
  }

  const std::string folder = platform_.SystemFolder();
  // An empty system folder leaves no cache path to build, so only the downloads are removed.
  if (folder.empty()) return;
  const std::string cache = folder + kFontCacheFile;
  Wow64FsRedirectionGuard guard(platform_);
  guard.Begin();
  const bool exists = platform_.FileExists(cache);
  guard.End();
  if (!exists) return;
  guard.Begin();
  const bool deleted = platform_.DeleteFile(cache);
  guard.End();
  if (deleted) report_.FileDeleted(cache);
}

}  // namespace refontis::app
