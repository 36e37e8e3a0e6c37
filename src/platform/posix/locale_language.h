// Which language a POSIX locale asks for: Japanese under a "ja" locale, English otherwise.
#pragma once

#include "platform/platform.h"

namespace refontis::platform {

// The values of LC_ALL, LC_MESSAGES and LANG (null when unset): the first one set and not empty
// names the messages' locale, as the C library decides it.
UiLanguage LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);

}  // namespace refontis::platform
