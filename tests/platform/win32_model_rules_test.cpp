// The model of Windows that judges the back-end, checked against the documentation's own
// statements: were the model wrong, the tests that use it would judge the code wrongly.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "win32_model/documented_windows.h"

namespace refontis::test::win32_model {
namespace {

// Statuses the model returns for refused opens and renames, compared by value.
constexpr NTSTATUS kSharingViolation = static_cast<NTSTATUS>(0xC0000043);
constexpr NTSTATUS kAccessDenied = static_cast<NTSTATUS>(0xC0000022);
constexpr NTSTATUS kCollision = static_cast<NTSTATUS>(0xC0000035);
constexpr NTSTATUS kCannotDelete = static_cast<NTSTATUS>(0xC0000121);
// Sharing read, write and deletion alike.
constexpr DWORD kRWD = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// An existing open's access and share mode, a second open's request, and whether that second open
// is granted.
struct SharingCase {
  const char* name;
  ACCESS_MASK existingAccess;
  DWORD existingShare;
  ACCESS_MASK access;
  DWORD share;
  bool granted;
};

// MS-FSA 2.1.5.1.2.2, "Algorithm to Check Sharing Access to an Existing Stream or Directory".
TEST(Win32ModelRules, SharingIsWeighedOnlyBetweenOpensForDataOrDeletion) {
  // In "a mover is blocked by its own share mode", the reader already holds FILE_READ_DATA. The
  // mover's share mode leaves out FILE_SHARE_READ, so the second open is refused even though the
  // reader shares everything.
  const SharingCase cases[] = {
      {"attributes alone block nothing", FILE_READ_ATTRIBUTES, 0, DELETE, kRWD, true},
      {"attributes alone are never blocked", FILE_READ_DATA, 0, FILE_READ_ATTRIBUTES, 0, true},
      {"a reader not sharing deletion blocks a mover", FILE_READ_DATA,
       FILE_SHARE_READ | FILE_SHARE_WRITE, DELETE, kRWD, false},
      {"a mover is blocked by its own share mode", FILE_READ_DATA, kRWD, DELETE,
       FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
      {"readers sharing reading", FILE_READ_DATA, FILE_SHARE_READ, FILE_READ_DATA, FILE_SHARE_READ,
       true},
      {"a writer among readers that share only reading", FILE_READ_DATA, FILE_SHARE_READ,
       FILE_WRITE_DATA, kRWD, false},
      {"listing a folder is reading its data", FILE_LIST_DIRECTORY | FILE_TRAVERSE,
       FILE_SHARE_READ | FILE_SHARE_WRITE, DELETE, kRWD, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh machine for each case, so handles left open by one case never weigh on the next.
    DocumentedWindows m;
    m.MakeFolder(L"C:\\F");
    m.MakeFile(L"C:\\F\\a", {1, 2});
    // The first handle stays open for the whole case, and the second open is weighed against it.
    const HANDLE first = m.OpenAs(Actor::kHolder, L"C:\\F\\a", c.existingAccess | SYNCHRONIZE,
                                  c.existingShare, true);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    NTSTATUS status = 0;
    const HANDLE second =
        m.OpenAs(Actor::kAttacker, L"C:\\F\\a", c.access | SYNCHRONIZE, c.share, true, &status);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.granted);
    // The status is checked only on refusal: a refused open must fail for sharing, not for rights.
    if (!c.granted) {
      EXPECT_EQ(status, kSharingViolation);
    }
  }
}

// FILE_RENAME_INFORMATION and MS-FSCC 2.4.42: "STATUS_ACCESS_DENIED: The handle was not opened
// with delete access, or the target file was open and ReplaceIfExists is nonzero";
// "STATUS_OBJECT_NAME_COLLISION: The specified name already exists and ReplaceIfExists is zero".
TEST(Win32ModelRules, ARenameReplacesOnlyATargetThatIsClosedAndWritable) {
  struct Case {
    const char* name;
    std::function<void(DocumentedWindows&)> arrange;
    ACCESS_MASK sourceAccess;
    BOOLEAN replace;
    NTSTATUS expected;
  };
  // Each case changes one thing from the first: the source's access, the replace flag, or the
  // state of the target.
  const Case cases[] = {
      {"replaced", nullptr, DELETE, TRUE, 0},
      {"no delete access", nullptr, FILE_READ_DATA, TRUE, kAccessDenied},
      {"no replacing", nullptr, DELETE, FALSE, kCollision},
      {"the target open, sharing everything",
       [](DocumentedWindows& m) {
         m.OpenAs(Actor::kHolder, L"C:\\F\\target", FILE_READ_DATA | SYNCHRONIZE, kRWD, true);
       },
       DELETE, TRUE, kAccessDenied},
      {"the target read-only",
       [](DocumentedWindows& m) {
         m.At(*m.Lookup(L"C:\\F\\target")).attributes |= FILE_ATTRIBUTE_READONLY;
       },
       DELETE, TRUE, kAccessDenied},
      {"the target loaded by the system",
       [](DocumentedWindows& m) { m.LoadFont(L"C:\\F\\target"); }, DELETE, TRUE, kAccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentedWindows m;
    const NodeId folder = m.MakeFolder(L"C:\\F");
    const NodeId source = m.MakeFile(L"C:\\F\\source", {1});
    const NodeId target = m.MakeFile(L"C:\\F\\target", {2});
    // Arranged before any handle is opened, so a holder's open of the target is already in place
    // when the rename is weighed.
    if (c.arrange) c.arrange(m);
    // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open a folder. This handle is the root that the
    // new name is relative to.
    HANDLE dir = m.CreateFileW(L"C:\\F", FILE_LIST_DIRECTORY, kRWD, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS);
    HANDLE h = m.CreateFileW(L"C:\\F\\source", c.sourceAccess, kRWD, OPEN_EXISTING, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The structure holds one wchar_t of name; the 32 extra bytes leave room for "target", which
    // takes 12 bytes.
    alignas(FILE_RENAME_INFORMATION) unsigned char buffer[sizeof(FILE_RENAME_INFORMATION) + 32];
    auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer);
    rename->ReplaceIfExists = c.replace;
    rename->RootDirectory = dir;
    // The length is in bytes, without a terminating null: 6 characters make 12 bytes.
    rename->FileNameLength = 6 * sizeof(wchar_t);
    std::wmemcpy(rename->FileName, L"target", 6);
    IO_STATUS_BLOCK io{};
    EXPECT_EQ(m.NtSetInformationFile(h, &io, rename, sizeof buffer, FileRenameInformation),
              c.expected);
    // On success the name "target" leads to the source's node; on any refusal it still leads to
    // the original target.
    EXPECT_EQ(*m.EntryOf(folder, L"target"), c.expected == 0 ? source : target);
  }
}

TEST(Win32ModelRules, ALoadedFontCannotBeDeletedAndAReadOnlyFileNeither) {
  DocumentedWindows m;
  m.MakeFolder(L"C:\\F");
  m.MakeFile(L"C:\\F\\loaded", {1});
  m.MakeFile(L"C:\\F\\readonly", {1}, FILE_ATTRIBUTE_READONLY);
  m.LoadFont(L"C:\\F\\loaded");
  for (const wchar_t* path : {L"C:\\F\\loaded", L"C:\\F\\readonly"}) {
    // The open with DELETE may already be refused for sharing when the font is loaded. The
    // deletion itself is tried only if the open is granted.
    HANDLE h = m.CreateFileW(path, DELETE, kRWD, OPEN_EXISTING, 0);
    if (h == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
      continue;
    }
    BOOLEAN remove = TRUE;
    IO_STATUS_BLOCK io{};
    // Marking the file for deletion is refused for the loaded file and the read-only file alike.
    EXPECT_EQ(m.NtSetInformationFile(h, &io, &remove, sizeof remove, FileDispositionInformation),
              kCannotDelete);
    m.CloseHandle(h);
    // The name is still there after the close, when a file marked for deletion would have gone.
    EXPECT_TRUE(m.Lookup(path));
  }
}

// CreateFileW: "If FILE_FLAG_OPEN_REPARSE_POINT is specified ... the reparse point is opened"
// for the last name only; links on the way are followed.
TEST(Win32ModelRules, NotFollowingALinkConcernsOnlyTheLastName) {
  DocumentedWindows m;
  m.MakeFolder(L"C:\\Real");
  const NodeId file = m.MakeFile(L"C:\\Real\\f", {7});
  const NodeId junction = m.MakeLink(L"C:\\J", L"C:\\Real", kTagMountPoint, true);
  // The second argument decides only whether the final link is followed. The junction on the way
  // to f is followed even when it is false.
  EXPECT_EQ(m.Lookup(L"C:\\J\\f", false), file);
  EXPECT_EQ(m.Lookup(L"C:\\J", false), junction);
  EXPECT_EQ(m.Lookup(L"C:\\J", true), m.Lookup(L"C:\\Real"));
}

TEST(Win32ModelRules, APowerCutKeepsAnyPrefixOfTheLoggedChangesAndOnlyFlushedData) {
  DocumentedWindows m;
  const NodeId folder = m.MakeFolder(L"C:\\F");
  m.MakeFile(L"C:\\F\\font", {1, 1});
  // Power-cut states are counted from here, so the file made before this call is part of the
  // starting state.
  m.StartRecording();
  // CREATE_NEW with no sharing: a new file that only the test holds.
  HANDLE h = m.CreateFileW(L"C:\\F\\new", GENERIC_WRITE | DELETE, 0, CREATE_NEW, 0);
  const uint8_t bytes[] = {2, 2, 2};
  DWORD written = 0;
  ASSERT_TRUE(m.WriteFile(h, bytes, sizeof bytes, &written, nullptr));
  // Delayed until reboot, so the rename is recorded for the restart instead of done now, and the
  // font keeps its contents until then.
  ASSERT_TRUE(m.MoveFileExW(L"C:\\F\\new", L"C:\\F\\font",
                            MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
  const auto states = m.PowerCutStates();
  ASSERT_EQ(states.size(), 2u);  // before and after the creation
  // Without the flush, the file that the restart renames over the font holds nothing.
  EXPECT_EQ(m.DurableContentAt(states[0], folder, L"font"), Bytes({1, 1}));
  EXPECT_EQ(m.DurableContentAt(states[1], folder, L"font"), Bytes());
  // Flushing makes the written bytes durable. The states are taken again because the earlier list
  // was computed before the flush.
  ASSERT_TRUE(m.FlushFileBuffers(h));
  EXPECT_EQ(m.DurableContentAt(m.PowerCutStates()[1], folder, L"font"), Bytes({2, 2, 2}));
  m.CloseHandle(h);
}

}  // namespace
}  // namespace refontis::test::win32_model
