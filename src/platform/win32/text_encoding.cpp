// Code page 932 <-> UTF-8 with the Windows conversion calls, giving what the POSIX back-end
// gives: a byte that starts no valid character becomes '?' and the next byte is read afresh.
#include "platform/text_encoding.h"

#include <string>

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace refontis::platform {
namespace {

constexpr UINT kCp932 = 932;

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }
// Windows also maps 0x80, 0xA0 and 0xFD to 0xFF (to private-use characters); they are no text.
bool IsSingleByte(unsigned char c) { return c < 0x80 || (c >= 0xA1 && c <= 0xDF); }

std::wstring WideFromCp932(const std::string& text) {
  std::wstring wide;
  for (size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    if (IsSingleByte(c)) {
      length = 1;
    } else if (IsLeadByte(c) && at + 1 < text.size() &&
               IsTrailByte(static_cast<unsigned char>(text[at + 1]))) {
      length = 2;
    }
    wchar_t unit[2] = {};
    const int n = length == 0 ? 0
                              : MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, text.data() + at,
                                                    static_cast<int>(length), unit, 2);
    if (n <= 0) {
      wide += L'?';  // unassigned or broken: one byte consumed
      ++at;
      continue;
    }
    wide.append(unit, static_cast<size_t>(n));
    at += length;
  }
  return wide;
}

std::string NarrowFromWide(const std::wstring& wide, UINT codePage, DWORD flags) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n =
      WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring WideFromUtf8(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
  return wide;
}

}  // namespace

std::string Cp932ToUtf8(const std::string& text) {
  return NarrowFromWide(WideFromCp932(text), CP_UTF8, 0);
}

// No look-alikes: a character without a code page 932 form becomes '?', never a similar one.
std::string Utf8ToCp932(const std::string& text) {
  return NarrowFromWide(WideFromUtf8(text), kCp932, WC_NO_BEST_FIT_CHARS);
}

ShownText SystemToCp932(const std::string& system) {
  const auto wide = SystemFormToWide(system);
  if (!wide) return {kStandIn, false};
  if (auto exact = WideToCp932Exact(*wide)) return {std::move(*exact), true};
  ShownText shown;
  shown.exact = false;
  for (size_t at = 0; at < wide->size();) {
    const bool pair = at + 1 < wide->size() && (*wide)[at] >= 0xD800 && (*wide)[at] <= 0xDBFF &&
                      (*wide)[at + 1] >= 0xDC00 && (*wide)[at + 1] <= 0xDFFF;
    const size_t n = pair ? 2 : 1;
    const auto one = WideToCp932Exact(wide->substr(at, n));
    shown.text += one ? *one : std::string(kStandIn);
    at += n;
  }
  return shown;
}

std::optional<std::string> SystemFormOfGivenPath(const std::string& path) {
  const auto wide = Cp932ToWide(path);
  if (!wide) return std::nullopt;
  return WideToSystemForm(*wide);
}

}  // namespace refontis::platform
