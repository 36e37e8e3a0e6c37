// The system's code page, and a message that reads correctly under any code page.
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/windows_api.h"

namespace refontis::platform {

uint32_t Win32Platform::AnsiCodePage() { return GetACP(); }

void Win32Platform::ShowUnicodeMessage(const std::string& utf8Caption,
                                       const std::string& utf8Text) {
  MessageBoxW(nullptr, Utf8ToWide(utf8Text).c_str(), Utf8ToWide(utf8Caption).c_str(),
              MB_OK | MB_ICONERROR);
}

}  // namespace refontis::platform
