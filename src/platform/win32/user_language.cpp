// The user's interface language.
#include "platform/win32/win32_platform.h"
#include "platform/win32/windows_api.h"

namespace refontis::platform {

// The interface language, not the system's code page: an English Windows set to code page 932
// for old programs still has users who read English, and a Japanese interface under another
// code page users who read Japanese.
UiLanguage Win32Platform::UserLanguage() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? UiLanguage::kJapanese
                                                                    : UiLanguage::kEnglish;
}

}  // namespace refontis::platform
