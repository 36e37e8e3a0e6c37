// The deployment's log on the back-end's real code against the model of documented Windows: in
// a folder where every user may create entries, a name planted under the log's is never
// followed or appended to.
#include <gtest/gtest.h>

#include <string>

#include "win32_model/job_world.h"

namespace refontis::test::win32_model {
namespace {

const std::wstring kTemp = L"C:\\Windows\\Temp";
const std::wstring kLog = L"C:\\Windows\\Temp\\refontis.log";
const std::wstring kProtected = L"C:\\Windows\\System32\\config\\protected";
const std::wstring kStandardUser = L"S-1-5-21-1000-2000-3000-1002";

bool Append(DocumentedWindows& m, const std::string& line) {
  ModelBinding binding(m);
  return platform::AppendLogWith(ModelFileCalls(), kLog,
                                 {reinterpret_cast<const uint8_t*>(line.data()), line.size()});
}

struct LogWorld {
  DocumentedWindows m;
  NodeId protectedFile = 0;
  LogWorld() {
    m.MakeFolder(L"C:\\Windows");
    m.MakeFolder(kTemp);
    m.MakeFolder(L"C:\\Windows\\System32");
    m.MakeFolder(L"C:\\Windows\\System32\\config");
    protectedFile = m.MakeFile(kProtected, Pattern(5, 32));
  }
};

TEST(Win32LogModel, ALogOfItsOwnIsCreatedAndAppendedTo) {
  LogWorld w;
  EXPECT_TRUE(Append(w.m, "first\r\n"));
  EXPECT_TRUE(Append(w.m, "second\r\n"));
  const auto log = w.m.Lookup(kLog);
  ASSERT_TRUE(log.has_value());
  const std::string text(w.m.At(*log).data.begin(), w.m.At(*log).data.end());
  EXPECT_EQ(text, "first\r\nsecond\r\n");
  EXPECT_EQ(w.m.OpenCount(Actor::kProgram), 0);
}

TEST(Win32LogModel, NoNamePlantedUnderTheLogsIsAppendedTo) {
  const struct {
    const char* name;
    std::function<void(LogWorld&)> plant;
  } plants[] = {
      {"a hard link to a protected file",
       [](LogWorld& w) { ASSERT_TRUE(w.m.MakeHardLink(kProtected, kLog)); }},
      {"a symbolic link to a protected file",
       [](LogWorld& w) { w.m.MakeLink(kLog, kProtected, kTagSymlink, false); }},
      {"a file of a standard user's",
       [](LogWorld& w) {
         const NodeId planted = w.m.MakeFile(kLog, {});
         Security security = w.m.At(planted).security;
         security.owner = kStandardUser;
         w.m.SetSecurity(planted, security);
       }},
  };
  for (const auto& plant : plants) {
    LogWorld w;
    plant.plant(w);
    w.m.StartRecording();
    EXPECT_FALSE(Append(w.m, "line\r\n")) << plant.name;
    for (const Effect& effect : w.m.effects) {
      EXPECT_NE(effect.kind, Effect::kWrite) << plant.name << ": something was written";
    }
    EXPECT_EQ(w.m.At(w.protectedFile).data, Pattern(5, 32)) << plant.name;
    EXPECT_EQ(w.m.OpenCount(Actor::kProgram), 0) << plant.name;
  }
}

}  // namespace
}  // namespace refontis::test::win32_model
