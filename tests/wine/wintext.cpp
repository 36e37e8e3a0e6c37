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
// TITLE matches any part of a visible window's title. Output is UTF-8. Exit 2 without window.
#include <windows.h>
// After windows.h, which they build on.
#include <commctrl.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string ToUtf8(const std::string& ansi) {
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, w.data(), n);
  const int m = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(m), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, out.data(), m, nullptr, nullptr);
  if (!out.empty() && out.back() == '\0') out.pop_back();
  return out;
}

std::string Text(HWND h) {
  char buffer[8192] = {};
  SendMessageA(h, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

BOOL CALLBACK CollectVisible(HWND h, LPARAM p) {
  if (IsWindowVisible(h)) reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
  return TRUE;
}

std::vector<HWND> Visible() {
  std::vector<HWND> windows;
  EnumWindows(CollectVisible, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

HWND Find(const char* title) {
  for (HWND h : Visible()) {
    if (Text(h).find(title) != std::string::npos) return h;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const std::string command = argv[1];
  if (command == "windows") {
    for (HWND h : Visible()) {
      std::printf("%p ", static_cast<void*>(h));
      Escape(ToUtf8(Text(h)));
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
      char title[256] = {};
      GetWindowTextA(h, title, sizeof title);
      std::printf("window %p %s %s ", static_cast<void*>(h),
                  IsWindowVisible(h) ? "visible" : "hidden", cls);
      Escape(ToUtf8(title));
      std::printf("\n");
    }
    return 0;
  }
  HWND window = Find(argv[2]);
  if (window == nullptr) return 2;
  if (command == "list") {
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      char cls[64] = {};
      GetClassNameA(child, cls, sizeof cls);
      std::printf("%d %s ", GetDlgCtrlID(child), cls);
      Escape(ToUtf8(Text(child)));
      std::printf("\n");
    }
    return 0;
  }
  if (argc < 4) return 1;
  HWND control = GetDlgItem(window, std::atoi(argv[3]));
  if (control == nullptr) return 3;
  if (command == "text") {
    Escape(ToUtf8(Text(control)));
    std::printf("\n");
  } else if (command == "click") {
    PostMessageA(control, BM_CLICK, 0, 0);
  } else if (command == "count") {
    std::printf("%ld\n", static_cast<long>(SendMessageA(control, LVM_GETITEMCOUNT, 0, 0)));
  } else if (command == "extent") {
    RECT client{};
    GetClientRect(control, &client);
    std::printf("%ld\n", static_cast<long>(client.right - client.left));
    HDC dc = GetDC(control);
    HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    const std::string text = Text(control);
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      SIZE size{};
      GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &size);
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
