// The deployment's log: the program's texts converted to UTF-8, one line per step.
#include "app/deploy/deploy_log.h"

#include "otf/format_text.h"
#include "platform/text_encoding.h"

namespace refontis::app::deploy {
namespace {

// A line of the log holds no line break of its own: a reader takes one line for one step.
std::string OneLine(const std::string& text) {
  // A CRLF pair is consumed as one break, so "a\r\nb" becomes "a / b", while two bare breaks such
  // as "a\n\nb" give "a /  / b"; every other byte, multibyte text included, is copied unchanged.
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    if (text[i] == '\r' || text[i] == '\n') {
      line += " / ";
    } else {
      line += text[i];
    }
  }
  return line;
}

}  // namespace

// C++ division truncates toward zero, so a negative remainder is moved up by one day: -1 second
// gives day -1 and 86399 seconds, printed 1969-12-31 23:59:59Z.
std::string UtcTimeText(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Days since 1970-01-01 to a civil date (the proleptic Gregorian calendar).
  const int64_t z = days + 719468;
  // Days are counted in 400-year eras of 146097 days from a year starting in March, which puts the
  // leap day last; for day 0 this gives era 4, doe 135080, yoe 369, doy 306 and mp 10, hence day
  // 1, month 1, and year 1970 after the January carry.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return DecimalText(year, 4) + "-" + DecimalText(month, 2) + "-" + DecimalText(day, 2) + " " +
         DecimalText(rest / 3600, 2) + ":" + DecimalText(rest / 60 % 60, 2) + ":" +
         DecimalText(rest % 60, 2) + "Z";
}

// The low 16 bits are a fraction of 65536, rounded to thousandths by adding half (0x8000) before
// the shift; 0x0001FFFF rounds to 1000 thousandths, which carries into the whole part as 2.000.
std::string RevisionText(uint32_t revision) {
  uint32_t whole = revision >> 16;
  uint32_t thousandths = ((revision & 0xFFFFu) * 1000u + 0x8000u) >> 16;
  if (thousandths == 1000) {
    ++whole;
    thousandths = 0;
  }
  return DecimalText(whole) + "." + DecimalText(thousandths, 3);
}

// An empty folder gives an empty path, which makes DeployLog write nothing; the folder is joined
// to the stem with no separator added here.
std::string DefaultLogPath(platform::Platform& platform) {
  const std::string folder = platform.LogFolder();
  if (folder.empty()) return {};
  return folder + platform.ExecutableStem() + ".log";
}

void DeployLog::Line(const std::string& text) { Utf8Line(platform::Cp932ToUtf8(text)); }

// Nothing is written without a path; a failed append sets writeFailed_ for good, and later lines
// are still tried.
void DeployLog::Utf8Line(const std::string& text) {
  if (path_.empty()) return;
  const char* end = platform_.GetPathStyle() == platform::PathStyle::kWindowsCp932 ? "\r\n" : "\n";
  const std::string line = UtcTimeText(platform_.Time()) + " " + OneLine(text) + end;
  if (!platform_.AppendToFile(path_,
                              {reinterpret_cast<const uint8_t*>(line.data()), line.size()})) {
    writeFailed_ = true;
  }
}

void DeployLog::FontFound(const std::string& path, uint32_t revision) {
  Line("found: " + path + " (revision " + RevisionText(revision) + ")");
}

// Only a successful job with a scheduled swap is counted; deployment.cpp reads this count to
// decide whether a quiet run restarts.
void DeployLog::JobEnded(const std::string& path, int result, bool swapScheduled) {
  if (result == 0 && swapScheduled) {
    ++swapsScheduled_;
    Line("revised, held open: the swap waits for the next start: " + path);
  } else if (result == 0) {
    Line("revised: " + path);
  } else {
    Line("failed with result " + std::to_string(result) + ": " + path);
  }
}

void DeployLog::FileDeleted(const std::string& path) { Line("deleted: " + path); }

void DeployLog::SwapRefused(const std::string& path, const std::string& fileSystem) {
  Line("left as it is: on " + fileSystem +
       " a rename does not replace a file in one crash-safe step: " + path);
}

}  // namespace refontis::app::deploy
