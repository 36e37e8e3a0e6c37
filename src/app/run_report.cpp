// The outcome of a run and the sink that hears of each step.
#include "app/run_report.h"

namespace refontis::app {

// Records each step of a run in the outcome and passes it to the sink when one is set. Every
// method checks the sink for null, so a run without a log only keeps the counts. FontFound and
// JobEnded update their counters before telling the sink, while JobsEnded and Ended settle how the
// run closed.
void RunReport::FontFound(const std::string& path, uint32_t revision) {
  ++outcome_.fontsFound;
  if (sink_ != nullptr) sink_->FontFound(path, revision);
}

void RunReport::JobEnded(const std::string& path, int result, bool swapScheduled) {
  // Each job overwrites jobResult, so it holds the result of the last job that ended.
  outcome_.jobResult = result;
  if (result == 0) ++outcome_.fontsRevised;
  // A swap counts only for a job that returned 0: a result of 3 with swapScheduled true adds to
  // neither counter.
  if (result == 0 && swapScheduled) ++outcome_.swapsScheduled;
  if (sink_ != nullptr) sink_->JobEnded(path, result, swapScheduled);
}

void RunReport::FileDeleted(const std::string& path) {
  if (sink_ != nullptr) sink_->FileDeleted(path);
}

void RunReport::SwapRefused(const std::string& path, const std::string& fileSystem) {
  if (sink_ != nullptr) sink_->SwapRefused(path, fileSystem);
}

void RunReport::Restart(bool asked, bool started) {
  outcome_.restartAsked = asked;
  outcome_.restartStarted = started;
}

void RunReport::JobsEnded(int result, const std::string& closingText) {
  outcome_.jobResult = result;
  outcome_.closingText = closingText;
  Ended(RunEnd::kRevised);
}

void RunReport::Ended(RunEnd end) {
  // Only the first ending sticks: Ended(kListStopped) after Ended(kConfigurationRefused) leaves
  // kConfigurationRefused.
  if (outcome_.end == RunEnd::kUnfinished) outcome_.end = end;
}

}  // namespace refontis::app
