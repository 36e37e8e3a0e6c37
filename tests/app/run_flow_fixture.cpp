// A fake machine for the run-flow tests.
#include "run_flow_fixture.h"

#include "config/res_file_ctrl.h"
#include "patch/sabun_data.h"
#include "patch/update_info_ctrl.h"
#include "payload/payload_writer.h"
#include "search/folder_check_ctrl.h"

namespace refontis::test {

// Each font gets its own scratch FakePlatform in which the product's patch builder turns the old
// file into the new one, so the patch bytes come from that builder. If loading or building fails,
// `patch` stays empty, which callers catch with ASSERT_FALSE(patch.empty()).
std::vector<FakeFont> MakeFakeFonts(int count) {
  std::vector<FakeFont> fonts;
  for (int i = 0; i < count; ++i) {
    FakeFont f;
    // Stems are numbered from 10, so MakeFakeFonts(3) gives FakeDemoFont-Style10,
    // FakeDemoFont-Style11 and FakeDemoFont-Style12.
    f.stem = "FakeDemoFont-Style" + std::to_string(10 + i);
    f.fullName = "Fake Demo Font " + std::to_string(i);
    // The old and new font share the full name and licence text and differ only in the second
    // argument.
    f.oldFont = TypicalFont(f.fullName, 0x00010000, "Licence " + std::to_string(i));
    f.newFont = TypicalFont(f.fullName, 0x00010042, "Licence " + std::to_string(i));
    FakePlatform builderPlatform;
    builderPlatform.files["/old.otf"] = f.oldFont;
    builderPlatform.files["/new.otf"] = f.newFont;
    // The shared update-info controller is cleared before each font's tags are added, so every
    // build sees just these four entries and not those of the previous iteration as well.
    CUpdateInfoCtrl::Reset();
    for (const char* tag : {"CFF", "cmap", "head", "name"}) {
      CUpdateInfoCtrl::Instance().AddEntry(tag, 1);
    }
    CMakeSabunData builder(builderPlatform);
    // The && runs MakeSabun only after both fonts loaded; its output "/p.pa" lands in the scratch
    // platform's files and is copied from there.
    if (builder.LoadFonts("/old.otf", "/new.otf", nullptr, nullptr) &&
        builder.MakeSabun("/p.pa", nullptr, nullptr, 1, 0)) {
      f.patch = builderPlatform.files["/p.pa"];
    }
    fonts.push_back(std::move(f));
  }
  // Cleared again at the end, so no test run inherits the builder's entries.
  CUpdateInfoCtrl::Reset();
  return fonts;
}

namespace {

// For two fonts this gives MAXNUM=2, FONT_PAFILE1=<stem0>.pa with FONT_RESNUM1=2001,
// FONT_PAFILE2=<stem1>.pa with FONT_RESNUM2=2002, and the titles "Title 1" and "Title 2"; every
// line ends in CRLF.
std::string ConfigurationFor(const std::vector<FakeFont>& fonts) {
  std::string ini = "[UPDATE_FONT]\r\nMAXNUM=" + std::to_string(fonts.size()) + "\r\n";
  for (size_t i = 0; i < fonts.size(); ++i) {
    ini += "FONT_PAFILE" + std::to_string(i + 1) + "=" + fonts[i].stem + ".pa\r\n";
    ini += "FONT_RESNUM" + std::to_string(i + 1) + "=" + std::to_string(2001 + i) + "\r\n";
  }
  ini += "[UPDATE_STARTDLG_STRING]\r\nMAIN_TEXTTITLE=Heading\r\nMAXNUM=" +
         std::to_string(fonts.size()) + "\r\n";
  for (size_t i = 0; i < fonts.size(); ++i) {
    ini += "FONT_TEXTTITLE" + std::to_string(i + 1) + "=Title " + std::to_string(i + 1) + "\r\n";
  }
  return ini;
}

}  // namespace

void InstallProgram(FakePlatform& platform, const std::vector<FakeFont>& fonts) {
  for (size_t i = 0; i < fonts.size(); ++i) {
    // Patch i must sit at 2001+i, the id ConfigurationFor writes as its FONT_RESNUM, or the
    // configuration names a resource that is not there.
    platform.resources.AddCopy("FONT_PA", static_cast<int>(2001 + i), fonts[i].patch);
  }
  const std::string ini = ConfigurationFor(fonts);
  platform.resources.AddCopy("INIFILE", 2000, Bytes(ini.begin(), ini.end()));
}

Bytes PackedProgramData(const std::vector<FakeFont>& fonts) {
  const std::string ini = ConfigurationFor(fonts);
  // The span points into `ini`, which lives only until this function returns, so the payload is
  // encoded here and only its `resource` part is handed back.
  std::vector<payload::PayloadEntry> entries = {
      {"INIFILE", 2000, std::span(reinterpret_cast<const uint8_t*>(ini.data()), ini.size())}};
  for (size_t i = 0; i < fonts.size(); ++i) {
    entries.push_back({"FONT_PA", static_cast<int>(2001 + i), fonts[i].patch});
  }
  return payload::EncodePayload(entries).resource;
}

void ResetControllers() {
  // Both singletons are deleted so the next test builds fresh ones.
  CFolderCheckCtrl::DeleteInstance();
  CResFileCtrl::DeleteInstance();
}

}  // namespace refontis::test
