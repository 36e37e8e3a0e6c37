// The user's interface language on POSIX: the locale of messages.
#include <cstdlib>
#include <string_view>

#include "platform/posix/locale_language.h"
#include "platform/posix/posix_platform.h"

namespace refontis::platform {

UiLanguage LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  std::string_view name;
  for (const char* value : {lcAll, lcMessages, lang}) {
    if (value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  // "ja", "ja_JP", "ja_JP.UTF-8", "ja@modifier"; not "jav" (Javanese) or "C".
  if (name.size() < 2 || name.substr(0, 2) != "ja") return UiLanguage::kEnglish;
  if (name.size() == 2 || name[2] == '_' || name[2] == '.' || name[2] == '@') {
    return UiLanguage::kJapanese;
  }
  return UiLanguage::kEnglish;
}

UiLanguage PosixPlatform::UserLanguage() {
  return LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace refontis::platform
