// The deployment's log through the Win32 back-end on the running system: the default log's
// folder, and a hard link under a log's name refused.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/win32_platform.h"
#include "platform/win32/windows_api.h"

namespace refontis::platform {
namespace {

TEST(Win32LogFolder, TheDefaultLogLiesWhereNoStandardUserCanWrite) {
  Win32Platform platform;
  const std::string folder = platform.LogFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '\\');
  const bool hasTempPath2 = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTempPath2W");
  if (!hasTempPath2) {
    // Without SYSTEM's own temporary folder: the program's own under ProgramData.
    char programData[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(
        SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, programData)));
    EXPECT_EQ(folder, std::string(programData) + "\\Refontis\\");
  }
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
}

TEST(Win32LogFolder, ALogWithASecondNameIsNotAppendedTo) {
  Win32Platform platform;
  const std::string folder = platform.TempFolder();
  const std::string log = folder + "refontis-log-" + std::to_string(GetCurrentProcessId()) + ".log";
  const std::string other = log + ".other";
  const uint8_t line[] = {'l', '\r', '\n'};
  ASSERT_TRUE(platform.AppendToFile(log, line)) << "the premise: a log of its own is appended to";
  ASSERT_TRUE(platform.AppendToFile(log, line));
  ASSERT_TRUE(CreateHardLinkA(other.c_str(), log.c_str(), nullptr));
  EXPECT_FALSE(platform.AppendToFile(log, line)) << "appended to a file with two names";
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExA(other.c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 6u);
  DeleteFileA(other.c_str());
  DeleteFileA(log.c_str());
}

}  // namespace
}  // namespace refontis::platform
