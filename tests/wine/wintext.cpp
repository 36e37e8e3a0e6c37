// wintext.exe: reads and presses the controls of another program's dialogs, for the tests
// under Wine (xdotool cannot read control texts).
//   wintext.exe windows                 the visible top-level windows: handle and title
//   wintext.exe owned EXE               how many processes run the program file EXE, then every
//                                       window of theirs, hidden and message-only ones too:
//                                       handle, visible, class and title
//   wintext.exe list TITLE              id, class and text of every control of that window
//   wintext.exe text TITLE ID           the text of one control
//   wintext.exe click TITLE ID          presses a button (BM_CLICK)
//   wintext.exe count TITLE ID          the number of items of a list view
//   wintext.exe extent TITLE ID         the control's client width, then for every line of its
//                                       text its width in pixels in the control's font and the line
//   wintext.exe fit EXE LANGID          every dialog of EXE's resources in that language (hex,
//                                       411 or 409), made here: each text of a static or button,
//                                       and each message of its string table in the control that
//                                       shows it, against the control: "ok" or "over", the
//                                       dialog, the control, the pixels needed and given, the text
// TITLE matches any part of a visible window's title. Texts are read through the Unicode calls,
// whatever the system's code page. Output is UTF-8. Exit 2 without window.
#include <windows.h>
// After windows.h, which they build on.
#include <commctrl.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

std::string ToUtf8(const std::wstring& w) {
  const int m = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(m > 0 ? m : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, out.data(), m, nullptr, nullptr);
  if (!out.empty() && out.back() == '\0') out.pop_back();
  return out;
}

// The arguments as given, through the Unicode command line: a Japanese title reaches this
// program whatever the system's code page.
std::vector<std::wstring> WideArguments() {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> arguments;
  for (int i = 0; i < count; ++i) arguments.emplace_back(wide[i]);
  LocalFree(wide);
  return arguments;
}

std::wstring WideText(HWND h) {
  std::vector<wchar_t> buffer(8192, L'\0');
  SendMessageW(h, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  return buffer.data();
}

std::string Text(HWND h) { return ToUtf8(WideText(h)); }

BOOL CALLBACK CollectVisible(HWND h, LPARAM p) {
  if (IsWindowVisible(h)) reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
  return TRUE;
}

std::vector<HWND> Visible() {
  std::vector<HWND> windows;
  EnumWindows(CollectVisible, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

HWND Find(const std::wstring& wanted) {
  for (HWND h : Visible()) {
    if (WideText(h).find(wanted) != std::wstring::npos) return h;
  }
  return nullptr;
}

BOOL CALLBACK CollectAll(HWND h, LPARAM p) {
  reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
  return TRUE;
}

// The processes whose program file is named `exe` (any case).
std::vector<DWORD> ProcessesOf(const std::string& exe) {
  std::vector<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (lstrcmpiA(entry.szExeFile, exe.c_str()) == 0) ids.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return ids;
}

void Escape(const std::string& s) {
  for (char c : s) {
    if (c == '\r') {
      std::fputs("\\r", stdout);
    } else if (c == '\n') {
      std::fputs("\\n", stdout);
    } else {
      std::fputc(c, stdout);
    }
  }
}

INT_PTR CALLBACK NoHandling(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The texts of a string table in one language, by id.
std::map<int, std::wstring> StringTable(HMODULE module, LANGID language) {
  std::map<int, std::wstring> strings;
  for (int block = 1; block <= 64; ++block) {
    HRSRC found = FindResourceExW(module, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(block), language);
    if (found == nullptr) continue;
    const auto* words = static_cast<const WCHAR*>(LockResource(LoadResource(module, found)));
    const DWORD size = SizeofResource(module, found) / 2;
    DWORD at = 0;
    for (int i = 0; i < 16 && at < size; ++i) {
      const DWORD length = words[at++];
      if (length > 0 && at + length <= size) {
        strings[(block - 1) * 16 + i] = std::wstring(words + at, length);
      }
      at += length;
    }
  }
  return strings;
}

// Measures `text` as `control` lays it out; prints one line and returns whether it fits.
bool Measure(HWND control, int dialogId, const std::wstring& text) {
  wchar_t cls[32] = {};
  GetClassNameW(control, cls, 32);
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  RECT area{};
  GetClientRect(control, &area);
  UINT flags = DT_CALCRECT | DT_EXPANDTABS;
  bool scrolls = false;
  if (lstrcmpiW(cls, L"Edit") == 0) {
    SendMessageW(control, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    flags |= DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;
    scrolls = (style & WS_VSCROLL) != 0;
  } else if (lstrcmpiW(cls, L"Button") == 0) {
    flags |= DT_SINGLELINE;
    area.right -= 4;  // the button's edge
  } else if ((style & SS_TYPEMASK) != SS_LEFTNOWORDWRAP) {
    flags |= DT_WORDBREAK;
  }
  HDC dc = GetDC(control);
  HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT need{0, 0, area.right - area.left, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need, flags);
  SelectObject(dc, previous);
  ReleaseDC(control, dc);
  const long needW = need.right - need.left, needH = need.bottom - need.top;
  const long haveW = area.right - area.left, haveH = area.bottom - area.top;
  // A scrolling edit shows a taller text through its scroll bar.
  const bool fits = needW <= haveW && (needH <= haveH || scrolls);
  std::printf("%s %d %d %ldx%ld/%ldx%ld ", fits ? "ok" : "over", dialogId, GetDlgCtrlID(control),
              needW, needH, haveW, haveH);
  Escape(ToUtf8(text));
  std::printf("\n");
  return fits;
}

// The dialogs of `exe` in `language`, each text against its control.
int Fit(const char* exe, LANGID language) {
  HMODULE module = LoadLibraryExA(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return 3;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  const std::map<int, std::wstring> strings = StringTable(module, language);
  // Which dialog shows which messages, in which control.
  const std::map<int, std::pair<int, std::vector<int>>> messages = {
      {132, {1017, {102, 116}}},
      {133, {1017, {107, 108, 109, 110, 111, 112, 119, 125}}},
      {131, {1013, {106, 113, 114, 120, 121, 122, 123, 124, 127}}},
      {134, {1013, {105, 126}}},
  };
  const std::wstring samplePath = L"C:\\Windows\\Fonts\\RefontisDemoSans-Regular.otf";
  int over = 0, measured = 0;
  for (int id : {100, 102, 129, 130, 131, 132, 133, 134, 170}) {
    HRSRC found = FindResourceExW(module, MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(id), language);
    if (found == nullptr) {
      std::printf("missing %d\n", id);
      ++over;
      continue;
    }
    const auto* dialogTemplate =
        static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(module, found)));
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialogTemplate, nullptr,
                                             NoHandling, 0);
    if (dialog == nullptr) {
      std::printf("uncreatable %d\n", id);
      ++over;
      continue;
    }
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      const int control = GetDlgCtrlID(child);
      // The start page's heading and columns take the configuration's lines at run time.
      if (id == 129 && (control == 1023 || control == 1024 || control == 1026)) continue;
      if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) continue;  // no text
      const std::wstring text = WideText(child);
      if (text.empty()) continue;
      ++measured;
      if (!Measure(child, id, text)) ++over;
    }
    const auto shown = messages.find(id);
    if (shown != messages.end()) {
      HWND control = GetDlgItem(dialog, shown->second.first);
      for (int message : shown->second.second) {
        const auto text = strings.find(message);
        if (text == strings.end()) {
          std::printf("missing message %d\n", message);
          ++over;
          continue;
        }
        std::wstring filled = text->second;
        const size_t at = filled.find(L"%s");
        if (at != std::wstring::npos) filled.replace(at, 2, samplePath);
        ++measured;
        if (!Measure(control, id, filled)) ++over;
      }
    }
    DestroyWindow(dialog);
  }
  std::printf("%d texts measured, %d over\n", measured, over);
  return over == 0 && measured > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const std::string command = argv[1];
  if (command == "windows") {
    for (HWND h : Visible()) {
      std::printf("%p ", static_cast<void*>(h));
      Escape(Text(h));
      std::printf("\n");
    }
    return 0;
  }
  if (argc < 3) return 1;
  if (command == "owned") {
    const std::vector<DWORD> ids = ProcessesOf(argv[2]);
    std::printf("processes %u\n", static_cast<unsigned>(ids.size()));
    std::vector<HWND> windows;
    EnumWindows(CollectAll, reinterpret_cast<LPARAM>(&windows));
    for (HWND h = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); h != nullptr;
         h = FindWindowExA(HWND_MESSAGE, h, nullptr, nullptr)) {
      windows.push_back(h);
    }
    for (HWND h : windows) {
      DWORD owner = 0;
      GetWindowThreadProcessId(h, &owner);
      bool ours = false;
      for (DWORD id : ids) ours = ours || id == owner;
      if (!ours) continue;
      char cls[64] = {};
      GetClassNameA(h, cls, sizeof cls);
      // GetWindowTextA sends nothing to another process's window: a busy owner cannot block it.
      wchar_t title[256] = {};
      GetWindowTextW(h, title, 256);
      std::printf("window %p %s %s ", static_cast<void*>(h),
                  IsWindowVisible(h) ? "visible" : "hidden", cls);
      Escape(ToUtf8(title));
      std::printf("\n");
    }
    return 0;
  }
  if (command == "fit" && argc > 3) {
    return Fit(argv[2], static_cast<LANGID>(std::strtoul(argv[3], nullptr, 16)));
  }
  HWND window = Find(WideArguments().at(2));
  if (window == nullptr) return 2;
  if (command == "list") {
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      char cls[64] = {};
      GetClassNameA(child, cls, sizeof cls);
      std::printf("%d %s ", GetDlgCtrlID(child), cls);
      Escape(Text(child));
      std::printf("\n");
    }
    return 0;
  }
  if (argc < 4) return 1;
  HWND control = GetDlgItem(window, std::atoi(argv[3]));
  if (control == nullptr) return 3;
  if (command == "text") {
    Escape(Text(control));
    std::printf("\n");
  } else if (command == "click") {
    PostMessageW(control, BM_CLICK, 0, 0);
  } else if (command == "count") {
    std::printf("%ld\n", static_cast<long>(SendMessageW(control, LVM_GETITEMCOUNT, 0, 0)));
  } else if (command == "extent") {
    RECT client{};
    GetClientRect(control, &client);
    std::printf("%ld\n", static_cast<long>(client.right - client.left));
    HDC dc = GetDC(control);
    HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    const std::wstring text = WideText(control);
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find(L'\n', start);
      if (end == std::wstring::npos) end = text.size();
      std::wstring line = text.substr(start, end - start);
      if (!line.empty() && line.back() == L'\r') line.pop_back();
      SIZE size{};
      GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
      std::printf("%ld ", static_cast<long>(size.cx));
      Escape(ToUtf8(line));
      std::printf("\n");
      start = end + 1;
    }
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
  } else {
    return 1;
  }
  return 0;
}
