#include "update_settings.h"

#include <string>

#include "patch/update_info_ctrl.h"

namespace refontis::tools {

void SelectEveryTableOf(const COpenTypeManager& newFont) {
  CUpdateInfoCtrl::Reset();
  CUpdateInfoCtrl& settings = CUpdateInfoCtrl::Instance();
  for (const auto& table : newFont.tables) {
    // The settings name a tag without the padding space of three-letter tags.
    std::string tag = table->tagText;
    if (tag.size() == 4 && tag[3] == ' ') tag.pop_back();
    if (settings.Find(table->tagText) == nullptr) settings.AddEntry(tag, 1);
  }
}

}  // namespace refontis::tools
