// Code page 932 and UTF-8 against UTF-16, with the Windows conversion calls.
#include "platform/win32/wide_text.h"

#include "platform/system_names.h"
#include "platform/win32/windows_api.h"

namespace refontis::platform {
namespace {

constexpr UINT kCp932 = 932;

std::optional<std::wstring> ToWide(UINT codePage, DWORD flags, const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(n), L'\0');
  if (MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), n) != n) {
    return std::nullopt;
  }
  return wide;
}

}  // namespace

std::optional<std::wstring> Cp932ToWide(const std::string& text) {
  return ToWide(kCp932, MB_ERR_INVALID_CHARS, text);
}

std::optional<std::string> WideToCp932Exact(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  BOOL lost = FALSE;
  const int n = WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, text.data(), size, nullptr, 0,
                                    nullptr, &lost);
  if (n <= 0 || lost) return std::nullopt;
  std::string out(static_cast<size_t>(n), '\0');
  lost = FALSE;
  if (WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, text.data(), size, out.data(), n, nullptr,
                          &lost) != n ||
      lost) {
    return std::nullopt;
  }
  // The way back must give the same characters, or the name would open another file.
  const auto back = Cp932ToWide(out);
  if (!back || *back != text) return std::nullopt;
  return out;
}

std::wstring Utf8ToWide(const std::string& text) {
  return ToWide(CP_UTF8, 0, text).value_or(std::wstring());
}

std::string WideToSystemForm(const std::wstring& wide) {
  return Utf16ToSystemForm(std::u16string(wide.begin(), wide.end()));
}

std::optional<std::wstring> SystemFormToWide(const std::string& system) {
  const auto wide = SystemFormToUtf16(system);
  if (!wide) return std::nullopt;
  return std::wstring(wide->begin(), wide->end());
}

std::optional<std::wstring> WidePathForCalls(const std::string& systemPath) {
  auto wide = SystemFormToWide(systemPath);
  if (!wide || wide->size() < MAX_PATH) return wide;
  if (wide->rfind(L"\\\\?\\", 0) == 0) return wide;
  // Only full paths have a "\\?\" form: the system then takes the path as it is, which the
  // walk's paths (no "." or "..", backslashes only) already are.
  if (wide->size() >= 3 && (*wide)[1] == L':' && (*wide)[2] == L'\\') {
    return L"\\\\?\\" + *wide;
  }
  if (wide->rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + wide->substr(2);
  return wide;
}

}  // namespace refontis::platform
