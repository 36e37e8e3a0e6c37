// A program whose configuration and patches travel in the compressed payload: it runs as the
// raw one does, and a damaged payload ends the run at the configuration check, before the
// search, with message 119 (1603 in quiet mode) and its cause in the log.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/deploy/deployment.h"
#include "app/dialog_resources.h"
#include "payload/payload_reader.h"
#include "run_flow_fixture.h"
#include "support/utf8_text.h"

namespace refontis {
namespace {

using app::deploy::SwitchStyle;
using test::Bytes;
using test::Utf8;

// Runs the whole program over a fake platform whose configuration and patches come packed in a
// PAYLOAD resource. The fixture puts three old fonts under /fonts/ on one fixed drive, and Run
// starts RunProgram with Windows switches. FontsAre compares every font with its old or new bytes,
// and AnyFontOpened tells whether the search opened any font. An intact payload must revise all
// three fonts in quiet mode, and each kind of damage must end the run with 1603 before any font is
// opened, naming its cause in the log. The run with dialogs shows message 119 first.
constexpr char kLog[] = "/tmp/refontis.log";

const std::vector<test::FakeFont>& Fonts() {
  // Built on first use and shared by every test here, so all of them compare against the same
  // bytes.
  static const std::vector<test::FakeFont> fonts = test::MakeFakeFonts(3);
  return fonts;
}

class PayloadRunTest : public testing::Test {
 protected:
  void SetUp() override {
    // The controllers are reset before and after each test, so no test starts with what another
    // one left.
    test::ResetControllers();
    platform.drives = {{"/", platform::kDriveFixed}};
    for (size_t i = 0; i < Fonts().size(); ++i) platform.files[FontPath(i)] = Fonts()[i].oldFont;
  }
  void TearDown() override { test::ResetControllers(); }

  static std::string FontPath(size_t i) { return "/fonts/" + Fonts()[i].stem + ".otf"; }
  int Run(std::vector<std::string> arguments) {
    return app::deploy::RunProgram(arguments, SwitchStyle::kWindows, ui, platform);
  }
  std::string Log() {
    const auto& bytes = platform.files[kLog];
    return std::string(bytes.begin(), bytes.end());
  }
  bool FontsAre(bool revised) {
    for (size_t i = 0; i < Fonts().size(); ++i) {
      if (platform.files[FontPath(i)] != (revised ? Fonts()[i].newFont : Fonts()[i].oldFont)) {
        return false;
      }
    }
    return true;
  }
  bool AnyFontOpened() const {
    for (const auto& path : platform.opened) {
      if (path.starts_with("/fonts/")) return true;
    }
    return false;
  }

  test::FakePlatform platform;
  test::ScriptedUi ui;
};

TEST_F(PayloadRunTest, APackedProgramRevisesEveryFontAsTheRawOneDoes) {
  // The packed data is added as a copy, so each test installs its own resource.
  platform.resources.AddCopy("PAYLOAD", 1, test::PackedProgramData(Fonts()));
  EXPECT_EQ(Run({"/quiet"}), 0) << Log();
  EXPECT_TRUE(FontsAre(true));
  EXPECT_EQ(platform.ResourceProblem(), "");
}

struct DamageRow {
  const char* name;
  std::function<void(Bytes*)> spoil;
  payload::PayloadStatus cause;
};
void PrintTo(const DamageRow& row, std::ostream* os) { *os << row.name; }

class PayloadRefusalTest : public PayloadRunTest, public testing::WithParamInterface<DamageRow> {};

TEST_P(PayloadRefusalTest, EndsBeforeTheSearchWith119AndItsCauseInTheLog) {
  Bytes packed = test::PackedProgramData(Fonts());
  // Each row spoils a fresh copy of the packed bytes before it is installed, so every case changes
  // one thing.
  GetParam().spoil(&packed);
  platform.resources.AddCopy("PAYLOAD", 1, packed);
  EXPECT_EQ(Run({"/quiet"}), 1603);
  // In quiet mode the refusal only goes to the log: nothing may reach the dialogs.
  EXPECT_TRUE(ui.transcript.empty());
  EXPECT_NE(
      Log().find(Utf8(u8"message 119: 改訂プログラムの差分ファイルの読み込みに失敗しました。")),
      std::string::npos)
      << Log();
  EXPECT_NE(Log().find(std::string("refused: the embedded configuration (message 119): ") +
                       payload::PayloadStatusText(GetParam().cause)),
            std::string::npos)
      << Log();
  // Any font opened under /fonts/ would mean that the search ran after the refusal.
  EXPECT_FALSE(AnyFontOpened()) << "the search ran";
  EXPECT_TRUE(FontsAre(false));
}

// Writes value big-endian into the four bytes from at: 0x01020304 puts 01, 02, 03 and 04 at at
// through at+3. The caller keeps at+3 inside the buffer.
void SetU32(Bytes* b, size_t at, uint32_t value) {
  for (int k = 0; k < 4; ++k) (*b)[at + k] = static_cast<uint8_t>(value >> (24 - 8 * k));
}

// Offset 11 holds the big-endian size the packed data states, as DecodesShorterThanStated reads it
// back, and flipping one bit at 19 must be caught as a checksum mismatch. The other rows cut a
// byte, add a byte or scramble one byte in the middle of the data.
INSTANTIATE_TEST_SUITE_P(
    Rows, PayloadRefusalTest,
    testing::Values(DamageRow{"Truncated", [](Bytes* b) { b->resize(b->size() - 1); },
                              payload::PayloadStatus::kTruncated},
                    DamageRow{"TrailingBytes", [](Bytes* b) { b->push_back(0); },
                              payload::PayloadStatus::kTrailingBytes},
                    DamageRow{"DamagedStream", [](Bytes* b) { (*b)[b->size() / 2] ^= 0x55; },
                              payload::PayloadStatus::kUndecodable},
                    DamageRow{"SizeOverTheBound", [](Bytes* b) { SetU32(b, 11, 0xFFFFFFFFu); },
                              payload::PayloadStatus::kOverBound},
                    DamageRow{
                        "DecodesShorterThanStated",
                        [](Bytes* b) {
                          // Raises the stated size by one, from 1000 to 1001 for example, so the
                          // data decodes one byte short of what it claims.
                          SetU32(b, 11,
                                 ((*b)[11] << 24 | (*b)[12] << 16 | (*b)[13] << 8 | (*b)[14]) + 1);
                        },
                        payload::PayloadStatus::kShorterThanStated},
                    DamageRow{"WrongChecksum", [](Bytes* b) { (*b)[19] ^= 1; },
                              payload::PayloadStatus::kChecksumMismatch}),
    [](const testing::TestParamInfo<DamageRow>& info) { return info.param.name; });

TEST_F(PayloadRunTest, TheDialogsShowMessage119ForADamagedPayload) {
  Bytes packed = test::PackedProgramData(Fonts());
  // Keeping only the first half of the bytes is enough damage for the configuration check to
  // refuse the payload.
  packed.resize(packed.size() / 2);
  platform.resources.AddCopy("PAYLOAD", 1, packed);
  ui.Answer(app::kOkDialog, app::kIdOk);        // 119
  ui.Answer(app::kMainDialog, app::kIdCancel);  // stop on the empty list
  ui.Answer(app::kMessageDialog, app::kIdOk);   // 102, "はい"
  // Without arguments the run ends with 0 here, even though the configuration was refused.
  EXPECT_EQ(Run({}), 0);
  const std::vector<int> shown = ui.ModalTemplates();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0], app::kOkDialog);
  // The text is loaded in the language the platform reports for the user.
  EXPECT_EQ(ui.ModalText(0, app::kMessageText), app::LoadString(119, platform.UserLanguage()));
  EXPECT_FALSE(AnyFontOpened());
  EXPECT_TRUE(FontsAre(false));
}

}  // namespace
}  // namespace refontis
