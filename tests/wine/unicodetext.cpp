// unicodetext.exe: what the windows of other programs show, read through the Unicode calls, so
// that it reads correctly under any code page (wintext.exe reads code page 932 texts).
//   unicodetext.exe acp             the system's ANSI code page
//   unicodetext.exe uilang          the user's interface language (GetUserDefaultUILanguage), hex
//   unicodetext.exe dump            every visible top-level window: its title, then the text
//                                   of each of its controls, indented; UTF-8
//   unicodetext.exe ok FRAGMENT     presses OK in the visible windows that show FRAGMENT (ASCII)
// Exit 2 when "ok" finds no such window.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, out.data(), n, nullptr, nullptr);
  if (!out.empty() && out.back() == '\0') out.pop_back();
  return out;
}

std::string Text(HWND h) {
  std::vector<wchar_t> buffer(8192, L'\0');
  SendMessageW(h, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  return Utf8(buffer.data());
}

BOOL CALLBACK Collect(HWND h, LPARAM p) {
  reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
  return TRUE;
}

std::vector<HWND> VisibleTopLevel() {
  std::vector<HWND> all, visible;
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&all));
  for (HWND h : all) {
    if (IsWindowVisible(h)) visible.push_back(h);
  }
  return visible;
}

std::vector<HWND> Children(HWND h) {
  std::vector<HWND> children;
  EnumChildWindows(h, Collect, reinterpret_cast<LPARAM>(&children));
  return children;
}

std::string Escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "acp") {
    std::printf("%u\n", GetACP());
    return 0;
  }
  if (command == "uilang") {
    std::printf("%04x\n", static_cast<unsigned>(GetUserDefaultUILanguage()));
    return 0;
  }
  if (command == "dump") {
    for (HWND h : VisibleTopLevel()) {
      std::printf("%s\n", Escaped(Text(h)).c_str());
      for (HWND c : Children(h)) std::printf("  %s\n", Escaped(Text(c)).c_str());
    }
    return 0;
  }
  if (command == "ok" && argc > 2) {
    int pressed = 0;
    for (HWND h : VisibleTopLevel()) {
      bool shows = false;
      for (HWND c : Children(h)) shows = shows || Text(c).find(argv[2]) != std::string::npos;
      if (!shows) continue;
      PostMessageW(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      ++pressed;
    }
    return pressed > 0 ? 0 : 2;
  }
  std::fprintf(stderr, "usage: unicodetext.exe acp | uilang | dump | ok FRAGMENT\n");
  return 1;
}
