// What a run of the main dialog came to, for those who must tell it beyond the dialogs (a
// deployment's exit code and log): where the run ended, the job's result, what waits for the
// next start, and whether a restart was started. Recording changes nothing in the run.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace refontis::app {

// Where the run ended; each value is one way out of the application.
enum class RunEnd {
  kUnfinished,            // no ending was recorded (the dialog was closed some other way)
  kAnotherCopy,           // another copy holds the single-instance mark
  kNoDesktop,             // nobody could see or answer the dialogs: they were not shown
  kConfigurationRefused,  // message 119: the embedded patches do not match the configuration
  kEnvironmentRefused,    // CheckEnvironment gave an OS code the run does not accept
  kStartPageStopped,      // the start page's stop was confirmed
  kNoPatches,             // message 112
  kNothingFound,          // message 107
  kListStopped,           // the list's stop was confirmed: nothing revised
  kRevised,               // the jobs ran; jobResult says how they ended
};

struct RunOutcome {
  RunEnd end = RunEnd::kUnfinished;
  int osCode = 0;           // what CheckEnvironment returned, once it ran
  int jobResult = 0;        // the result of the last job run
  std::string closingText;  // the closing message of the jobs (code page 932)
  int closingMessage = 0;   // its string-table number
  int fontsFound = 0;
  int fontsRevised = 0;         // jobs that returned 0
  int swapsScheduled = 0;       // of them, fonts whose swap waits for the next start
  std::string configurationProblem;  // with kConfigurationRefused: why, when the platform knows
  bool restartAsked = false;    // the closing dialog was answered "再起動"
  bool restartStarted = false;  // ... and the system accepted the restart
};

// Told of every step of the run as it happens (the deployment's log).
class RunReportSink {
 public:
  virtual ~RunReportSink() = default;
  virtual void FontFound(const std::string& path, uint32_t revision) = 0;
  virtual void JobEnded(const std::string& path, int result, bool swapScheduled) = 0;
  virtual void FileDeleted(const std::string& path) = 0;
  // A font left as it was because its file system cannot replace it in one step.
  virtual void SwapRefused(const std::string& /*path*/, const std::string& /*fileSystem*/) {}
};

// Keeps the outcome and tells an optional sink.
class RunReport {
 public:
  void SetSink(RunReportSink* sink) { sink_ = sink; }
  const RunOutcome& Outcome() const { return outcome_; }

  void Environment(int osCode) { outcome_.osCode = osCode; }
  void ConfigurationProblem(std::string cause) { outcome_.configurationProblem = std::move(cause); }
  void FontFound(const std::string& path, uint32_t revision);
  void JobEnded(const std::string& path, int result, bool swapScheduled);
  void FileDeleted(const std::string& path);
  void SwapRefused(const std::string& path, const std::string& fileSystem);
  void Restart(bool asked, bool started);
  // The first ending recorded stands: a stop after a refusal that left the dialog open does
  // not hide the refusal.
  void Ended(RunEnd end);
  // The jobs ended: `result` of the last one, and the closing message built from it.
  void JobsEnded(int result, int closingMessage, const std::string& closingText);

 private:
  RunOutcome outcome_;
  RunReportSink* sink_ = nullptr;
};

}  // namespace refontis::app
