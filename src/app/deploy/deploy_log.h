// The deployment's log: UTF-8 lines appended to a file, one per step, each with its time.
#pragma once

#include <cstdint>
#include <string>

#include "app/run_report.h"
#include "platform/platform.h"

namespace refontis::app::deploy {

class DeployLog : public RunReportSink {
 public:
  // An empty path writes nothing.
  DeployLog(platform::Platform& platform, std::string path)
      : platform_(platform), path_(std::move(path)) {}

  const std::string& Path() const { return path_; }
  // One line of the program's own text (code page 932); its line breaks become " / ".
  void Line(const std::string& text);
  // One line already in UTF-8.
  void Utf8Line(const std::string& text);
  // Some line could not be written.
  bool WriteFailed() const { return writeFailed_; }

  void FontFound(const std::string& path, uint32_t revision) override;
  void JobEnded(const std::string& path, int result, bool swapScheduled) override;
  void FileDeleted(const std::string& path) override;
  void SwapRefused(const std::string& path, const std::string& fileSystem) override;

  // Fonts revised so far whose swap waits for the next start.
  int SwapsScheduled() const { return swapsScheduled_; }

 private:
  platform::Platform& platform_;
  std::string path_;
  bool writeFailed_ = false;
  int swapsScheduled_ = 0;
};

// The log of a quiet run without /log: named after the executable, in the temporary folder.
std::string DefaultLogPath(platform::Platform& platform);

// A font revision (16.16 fixed point) as the fonts name it: "1.003".
std::string RevisionText(uint32_t revision);

// "YYYY-MM-DD hh:mm:ssZ" of seconds since 1970 (UTC).
std::string UtcTimeText(int64_t seconds);

}  // namespace refontis::app::deploy
