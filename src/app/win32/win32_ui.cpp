// The Win32 back-end of the user interface, through the Unicode calls: the program's code page
// 932 texts are converted by the program itself, so they read the same under every system code
// page.
#include "app/win32/win32_ui.h"

#include <set>
#include <string>

#include "app/dialog_resources.h"
#include "platform/system_names.h"
#include "platform/text_encoding.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace refontis::app {
namespace {

// Loaded on the first call and kept for the whole run, so painting, WM_SETICON and drag queries
// all share one handle.
HICON AppIcon() {
  static HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResource));
  return icon;
}

// The program's texts are valid code page 932; a text that were not shows as nothing rather than
// as bytes of the system's code page.
std::wstring Wide(const std::string& cp932) { return platform::Cp932ToWide(cp932).value_or(L""); }

// The resources of each language carry the same dialogs; the program picks its language's.
LANGID ResourceLanguage(platform::UiLanguage language) {
  // Any language other than Japanese takes the US English templates.
  return language == platform::UiLanguage::kJapanese ? MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)
                                                     : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}

// The dialog template of `templateId` in `language`; nothing when the module lacks it.
const DLGTEMPLATE* DialogResource(int templateId, platform::UiLanguage language) {
  // The resource is looked up with the exact language of ResourceLanguage, so RunModal and
  // CreateModeless get a null template when the module lacks that language's copy.
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceExW(module, MAKEINTRESOURCEW(5) /* RT_DIALOG */,
                                MAKEINTRESOURCEW(templateId), ResourceLanguage(language));
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(module, found);
  // LockResource gives a pointer into the loaded module's resources; nothing here unlocks or frees
  // it.
  return loaded != nullptr ? static_cast<const DLGTEMPLATE*>(LockResource(loaded)) : nullptr;
}

// The live modeless pages: they refuse Enter and Escape.
std::set<HWND>& Pages() {
  // Filled for modeless dialogs in WM_INITDIALOG and emptied in ~Win32Window; PumpMessages walks a
  // key message's window up its parents to see whether it lies in one of these.
  static std::set<HWND> pages;
  return pages;
}

// Ties one DialogWindow to one dialog handle, which stays null until WM_INITDIALOG attaches it. A
// modal window lives on RunModal's stack and its dialog ends through EndDialog. A modeless window
// owns its dialog and destroys it with itself.
class Win32Window : public DialogWindow {
 public:
  Win32Window(int templateId, DialogEvents& events, bool modal)
      : templateId_(templateId), events_(events), modal_(modal) {}
  ~Win32Window() override {
    // The handle leaves Pages() before DestroyWindow, so the set holds no handle of a destroyed
    // window; modal dialogs are already gone once DialogBoxIndirectParamW has returned.
    if (!modal_ && hwnd_ != nullptr) {
      Pages().erase(hwnd_);
      DestroyWindow(hwnd_);
    }
  }

  void Attach(HWND hwnd) { hwnd_ = hwnd; }
  HWND Handle() const { return hwnd_; }
  DialogEvents& Events() { return events_; }
  bool Modal() const { return modal_; }

  int TemplateId() const override { return templateId_; }
  void SetItemText(int id, const std::string& text) override {
    SetDlgItemTextW(hwnd_, id, Wide(text).c_str());
  }
  std::string GetItemText(int id) const override {
    // A longer text is cut to fit the 4096 characters, terminator included; a text that code page
    // 932 cannot hold exactly comes back empty.
    wchar_t buffer[4096] = {};
    GetDlgItemTextW(hwnd_, id, buffer, static_cast<int>(std::size(buffer)));
    return platform::WideToCp932Exact(buffer).value_or(std::string());
  }
  void UpdateItem(int id) override { UpdateWindow(GetDlgItem(hwnd_, id)); }
  void SetProgressPosition(int id, int position) override {
    SendDlgItemMessageW(hwnd_, id, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  }
  void Show(bool visible) override { ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE); }
  bool IsVisible() const override { return IsWindowVisible(hwnd_) != 0; }
  void Update() override {
    // FALSE keeps the background from being erased, and UpdateWindow paints at once rather than
    // when the message loop next runs.
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);
  }
  void EndDialog(int result) override { ::EndDialog(hwnd_, result); }
  void ListInsertColumn(int id, const std::string& heading, int widthPixels) override {
    std::wstring text = Wide(heading);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = LVCFMT_LEFT;
    column.cx = widthPixels;
    // The column text points into `text`, which lives until the synchronous send below returns.
    column.pszText = text.data();
    SendDlgItemMessageW(hwnd_, id, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  }
  void ListSetFullRowSelect(int id) override {
    SendDlgItemMessageW(hwnd_, id, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT,
                        LVS_EX_FULLROWSELECT);
  }
  void ListInsertItem(int id, int index, const std::string& text,
                      const std::string& systemPath) override {
    // The path as Windows names it, every character shown; a path shortened for its buffer
    // keeps its shortened text.
    std::wstring shown = Wide(text);
    const std::string whole = platform::SystemToCp932(systemPath).text;
    if (platform::ShortenedForDisplay(whole, platform::kShownPathBytes) == whole) {
      // When the wide conversion fails, the code page 932 text stays.
      if (auto wide = platform::SystemFormToWide(systemPath)) shown = std::move(*wide);
    }
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = shown.data();
    SendDlgItemMessageW(hwnd_, id, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  // GetSystemMenu with FALSE returns the dialog's own menu, null when the dialog has none.
  bool HasSystemMenu() const override { return GetSystemMenu(hwnd_, FALSE) != nullptr; }
  void AppendSystemMenuItem(int commandId, const std::string& text) override {
    HMENU menu = GetSystemMenu(hwnd_, FALSE);
    // Each call adds its own separator before its item, so two calls give two separators.
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(commandId), Wide(text).c_str());
  }
  void SetIcons() override {
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(AppIcon()));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(AppIcon()));
  }

 private:
  int templateId_;
  DialogEvents& events_;
  bool modal_;
  HWND hwnd_ = nullptr;
};

// Draws the icon centred in the client area of a minimised dialog.
void PaintMinimised(HWND hwnd) {
  PAINTSTRUCT paint;
  // The background is erased through WM_ICONERASEBKGND before the icon is drawn over it.
  HDC dc = BeginPaint(hwnd, &paint);
  SendMessageW(hwnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  GetClientRect(hwnd, &client);
  // The +1 rounds the centring up: a client width of 37 with a 32-pixel icon gives (37 - 32 + 1) /
  // 2 = 3.
  const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, AppIcon());
  EndPaint(hwnd, &paint);
}

// The Win32Window is kept in DWLP_USER from WM_INITDIALOG on. Messages that arrive earlier find
// null, which is why the handlers test `window`.
INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      window = reinterpret_cast<Win32Window*>(lParam);
      SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(window));
      window->Attach(hwnd);
      if (!window->Modal()) Pages().insert(hwnd);
      // TRUE lets the dialog manager set the default focus; FALSE tells it the events chose the
      // focus themselves.
      return window->Events().OnInitDialog(*window) ? TRUE : FALSE;
    }
    case WM_COMMAND:
      // Only notification code BN_CLICKED reaches OnCommand. Other notifications, such as edit
      // changes, go to the default handling.
      if (window != nullptr && HIWORD(wParam) == BN_CLICKED) {
        window->Events().OnCommand(*window, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of a system command itself, so the command is masked
      // before the comparison. Only kAboutCommand reaches OnSysCommand, with the unmasked value,
      // and close or move fall through to the default.
      if (window != nullptr && (wParam & 0xFFF0) == static_cast<WPARAM>(kAboutCommand)) {
        window->Events().OnSysCommand(*window, static_cast<int>(wParam));
        return TRUE;
      }
      return FALSE;
    case WM_PAINT:
      // Only a minimised dialog is painted here; otherwise the default painting draws it.
      if (IsIconic(hwnd)) {
        PaintMinimised(hwnd);
        return TRUE;
      }
      return FALSE;
    case WM_QUERYDRAGICON:
      // A dialog procedure's return value only says the message was handled, so the icon goes back
      // through DWLP_MSGRESULT.
      SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(AppIcon()));
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

Win32Ui::Win32Ui() {
  // Registers the list view and progress bar classes. This must happen before any template that
  // uses them is created, so a Win32Ui has to exist before RunModal or CreateModeless.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
}

// The window object stays on this frame for the whole modal loop. The result is the value given to
// EndDialog, or -1 when the template is missing. The owner must be a Win32Window, since it is cast
// without a check.
int Win32Ui::RunModal(int templateId, DialogEvents& events, DialogWindow* owner) {
  Win32Window window(templateId, events, true);
  HWND parent = owner != nullptr ? static_cast<Win32Window*>(owner)->Handle() : nullptr;
  const DLGTEMPLATE* dialog = DialogResource(templateId, Language());
  if (dialog == nullptr) return -1;  // as DialogBoxParam ends without its template
  return static_cast<int>(DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog, parent,
                                                  DialogProc, reinterpret_cast<LPARAM>(&window)));
}

// The window is returned even when the template is missing or creation fails; its handle then
// stays null.
std::unique_ptr<DialogWindow> Win32Ui::CreateModeless(int templateId, DialogEvents& events,
                                                      DialogWindow* owner) {
  auto window = std::make_unique<Win32Window>(templateId, events, false);
  HWND parent = owner != nullptr ? static_cast<Win32Window*>(owner)->Handle() : nullptr;
  if (const DLGTEMPLATE* dialog = DialogResource(templateId, Language())) {
    CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialog, parent, DialogProc,
                               reinterpret_cast<LPARAM>(window.get()));
  }
  return window;
}

// Handles only what is already queued and returns once the queue is empty, so the caller
// interleaves it with its work and Sleep.
void Win32Ui::PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The pages consume Enter and Escape before any dialog handling sees them.
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) {
      HWND top = msg.hwnd;
      while (top != nullptr && Pages().count(top) == 0) top = GetParent(top);
      // `continue` drops the key without dispatching it when any window from the target up to the
      // top level is a live page.
      if (top != nullptr) continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Win32Ui::Sleep(int milliseconds) { ::Sleep(static_cast<DWORD>(milliseconds)); }

}  // namespace refontis::app
