// Progress reports of the difference analyses, default and compact alike.
#include <string>

#include "otf/format_text.h"
#include "patch/sabun_data.h"

namespace refontis {

void ReportAnalysisProgress(const AnalysisProgress& progress, const char* tag, int current) {
  if (progress.callback == nullptr) return;
  const std::string message =
      FormatText("%sのフォントの%sのタグを解析中です", progress.fontName, std::string(tag));
  const int overall = progress.index * 100 / progress.total + current / progress.total;
  progress.callback(overall, current, message.c_str(), progress.owner);
}

}  // namespace refontis
