// Sandbox fonts on the real POSIX file system for the swap tests: a large old font, its patch
// made by the product's builder, and the revised font the job must write.
#pragma once

#include <string>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "support/font_builder.h"

namespace refontis::test {

inline constexpr char kSwapStem[] = "RefontisSwapSans-W5";
inline constexpr uint32_t kSwapRevision = 0x00010000;

struct SwapFonts {
  Bytes oldFont;
  Bytes revised;  // the new font; both carry the same licence texts
  Bytes patch;
};

// Fonts of about `cffBytes` bytes; every 97th byte of the outlines differs between old and new.
SwapFonts MakeSwapFonts(size_t cffBytes);

// The real platform with one temporary folder of its own and the patch embedded.
class SwapPlatform : public platform::PosixPlatform {
 public:
  explicit SwapPlatform(std::string temp) : temp_(std::move(temp)) {}
  std::string TempFolder() override { return temp_; }

 private:
  std::string temp_;
};

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);
// The names in a folder, "." and ".." aside, sorted.
std::vector<std::string> NamesIn(const std::string& folder);
std::string MakeSandbox();
void RemoveTree(const std::string& path);

}  // namespace refontis::test
