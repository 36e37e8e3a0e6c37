// The deployment's log on the back-end's real code against the model of documented Windows: in
// a folder where every user may create entries, a name planted under the log's is never
// followed or appended to.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "win32_model/job_world.h"

namespace refontis::test::win32_model {
namespace {

// The folder the log is created in; only kLog under it is planted in, so every case differs from
// the first test only by what already stands under the log's name.
const std::wstring kTemp = L"C:\\Windows\\Temp";
const std::wstring kLog = L"C:\\Windows\\Temp\\refontis.log";
// The file each plant points the log's name at; every plant case checks afterwards that its bytes
// are still Pattern(5, 32).
const std::wstring kProtected = L"C:\\Windows\\System32\\config\\protected";
// Owner given to the planted file in the third case, so that file exists under the log's name but
// belongs to another account than the program's.
const std::wstring kStandardUser = L"S-1-5-21-1000-2000-3000-1002";

// The ModelBinding lives only for this call, so the back-end's file calls reach m during the
// append and nothing outside it; the line's bytes are passed without a terminator.
bool Append(DocumentedWindows& m, const std::string& line) {
  ModelBinding binding(m);
  return platform::AppendLogWith(ModelFileCalls(), kLog,
                                 {reinterpret_cast<const uint8_t*>(line.data()), line.size()});
}

// A fresh world per case, so each plant starts from the same folders; protectedFile keeps the node
// id, which lets the check read the protected content even when the plant has given that node a
// second name.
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

// The second append must reuse the file the first one created rather than replace it, so the text
// holds both lines in order; a zero OpenCount shows every handle the program opened was closed
// again.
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

// Each case makes something exist under kLog before the program runs.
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
         // MakeFile gives the new file the program's owner, so the owner is rewritten afterwards
         // through SetSecurity.
         const NodeId planted = w.m.MakeFile(kLog, {});
         Security security = w.m.At(planted).security;
         security.owner = kStandardUser;
         w.m.SetSecurity(planted, security);
       }},
  };
  // Recording starts after the plant, so the effects hold only what the append did; a single
  // kWrite among them fails the case even when the append reports failure.
  for (const auto& plant : plants) {
    LogWorld w;
    plant.plant(w);
    w.m.StartRecording();
    EXPECT_FALSE(Append(w.m, "line\r\n")) << plant.name;
    for (const Effect& effect : w.m.effects) {
      EXPECT_NE(effect.kind, Effect::kWrite) << plant.name << ": something was written";
    }
    // Covers the hard link case, where writing the log would change the protected file's own data.
    EXPECT_EQ(w.m.At(w.protectedFile).data, Pattern(5, 32)) << plant.name;
    EXPECT_EQ(w.m.OpenCount(Actor::kProgram), 0) << plant.name;
  }
}

// The program's own log folder under ProgramData, where any user may create folders: one that
// is already there is taken only when our side owns it and nobody else may change it.
TEST(Win32LogModel, TheOwnLogFolderIsTakenOnlyWhenNobodyElseMayChangeIt) {
  // kElsewhere is only the target of the junction case.
  const std::wstring kFolder = L"C:\\ProgramData\\Refontis";
  const std::wstring kElsewhere = L"C:\\ProgramData\\Elsewhere";
  const std::wstring kSystem = L"S-1-5-18";
  // Full access for Administrators and the system, inherited by files and folders below; with()
  // puts these two ACEs in front of each case's extra ones.
  const std::vector<std::wstring> kOurs = {L"(A;OICI;FA;;;BA)", L"(A;OICI;FA;;;SY)"};
  auto with = [&](std::vector<std::wstring> aces) {
    aces.insert(aces.begin(), kOurs.begin(), kOurs.end());
    return aces;
  };
  const struct {
    const char* name;
    std::function<void(DocumentedWindows&)> place;
    bool taken;
  } cases[] = {
      {"made by the program: Administrators own it, only they and the system have rights",
       [&](DocumentedWindows& m) {
         // The fourth field is protectedDacl; only the first two cases expect the folder to be
         // taken.
         m.SetSecurity(m.MakeFolder(kFolder), {kAdministrators, kSystem, true, kOurs});
       },
       true},
      {"owned by the system, users may read it, everyone is denied writing",
       [&](DocumentedWindows& m) {
         // Users may read and everyone is denied writing, so nobody outside Administrators and the
         // system may change the folder.
         m.SetSecurity(m.MakeFolder(kFolder),
                       {kSystem, kSystem, true, with({L"(A;OICI;FR;;;BU)", L"(D;;FW;;;WD)"})});
       },
       true},
      {"owned by a standard user who made it first",
       [&](DocumentedWindows& m) {
         m.SetSecurity(m.MakeFolder(kFolder), {kStandardUser, kSystem, true, kOurs});
       },
       false},
      {"users may add files to it",
       [&](DocumentedWindows& m) {
         // 0x2 is FILE_ADD_FILE on a folder, which is enough for the folder to be refused.
         m.SetSecurity(m.MakeFolder(kFolder),
                       {kAdministrators, kSystem, true, with({L"(A;OICI;0x2;;;BU)"})});
       },
       false},
      {"everyone has full control",
       [&](DocumentedWindows& m) {
         // An unprotected DACL here, with full control for everyone added to ours.
         m.SetSecurity(m.MakeFolder(kFolder),
                       {kAdministrators, kSystem, false, with({L"(A;OICI;FA;;;WD)"})});
       },
       false},
      {"a standard user may change its permissions",
       [&](DocumentedWindows& m) {
         // 0x40000 is WRITE_DAC: a standard user who may rewrite the DACL could grant themselves
         // anything later.
         m.SetSecurity(m.MakeFolder(kFolder), {kAdministrators, kSystem, true,
                                               with({L"(A;;0x40000;;;" + kStandardUser + L")"})});
       },
       false},
      {"a junction to a folder of ours, itself owned and guarded as ours",
       [&](DocumentedWindows& m) {
         // Even a target guarded exactly like a made folder does not make the junction acceptable:
         // the name itself must be a folder, not a reparse point.
         m.SetSecurity(m.MakeFolder(kElsewhere), {kAdministrators, kSystem, true, kOurs});
         m.SetSecurity(m.MakeLink(kFolder, kElsewhere, kTagMountPoint, true),
                       {kAdministrators, kSystem, true, kOurs});
       },
       false},
      {"a file under its name",
       [&](DocumentedWindows& m) {
         m.SetSecurity(m.MakeFile(kFolder, {}), {kAdministrators, kSystem, true, kOurs});
       },
       false},
      {"nothing there", [](DocumentedWindows&) {}, false},
  };
  // A fresh model per case holding only C:\ProgramData plus what the case places; the binding
  // lasts until the end of the iteration.
  for (const auto& c : cases) {
    DocumentedWindows m;
    m.MakeFolder(L"C:\\ProgramData");
    c.place(m);
    ModelBinding binding(m);
    EXPECT_EQ(platform::OwnLogFolderWith(ModelFileCalls(), kFolder), c.taken) << c.name;
    EXPECT_EQ(m.OpenCount(Actor::kProgram), 0) << c.name;
  }
}

}  // namespace
}  // namespace refontis::test::win32_model
