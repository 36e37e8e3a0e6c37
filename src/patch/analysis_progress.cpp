// Progress reports of the difference analyses, default and compact alike.
#include <cstdio>

#include "patch/sabun_data.h"

namespace refontis {

void ReportAnalysisProgress(const AnalysisProgress& progress, const char* tag, int current) {
  if (progress.callback == nullptr) return;
  char message[512];
  std::snprintf(message, sizeof message, "%sのフォントの%sのタグを解析中です",
                progress.fontName.c_str(), tag);
  const int overall = progress.index * 100 / progress.total + current / progress.total;
  progress.callback(overall, current, message, progress.owner);
}

}  // namespace refontis
