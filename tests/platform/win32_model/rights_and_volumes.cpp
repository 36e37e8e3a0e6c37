// The model's volumes (their file systems), rights (who may create and change what) and the
// program's token (the restore privilege), as Microsoft documents them: GetVolumeInformation,
// AdjustTokenPrivileges ("If the function succeeds ... GetLastError returns
// ERROR_NOT_ALL_ASSIGNED" when the token lacks a privilege) and SetSecurityInfo's owner rule.
#include <ntstatus.h>

#include <cstring>

#include "win32_model/documented_windows.h"

namespace refontis::test::win32_model {
namespace {

// LookupPrivilegeValueW hands this out as the LUID's low part, and AdjustTokenPrivileges
// recognises only this value with a zero high part; every other LUID counts as a privilege the
// token lacks.
constexpr LONG kRestorePrivilege = 18;  // SE_RESTORE_PRIVILEGE's LUID

}  // namespace

// Appends a volume and gives it a root folder. The root's node is made on the new volume's index,
// is registered in live_ as an empty folder, is owned by SYSTEM, and carries the ACEs that files
// made beneath it inherit.
void DocumentedWindows::AddVolume(wchar_t letter, DWORD serial, const std::wstring& fileSystem) {
  // Taken before push_back, so it is the new volume's index: 0 for the first volume added.
  const int volume = static_cast<int>(volumes_.size());
  volumes_.push_back({letter, serial, 0, 5, fileSystem, {}});
  const NodeId root = NewNode(volume, true);
  volumes_.back().root = root;
  // operator[] inserts an empty entry map for the root, so the root exists in live_ as a folder
  // with nothing in it.
  live_[root];
  nodes_[root].security = {L"S-1-5-18", L"S-1-5-18", false, {L"(A;;FA;;;SY)"}};
  // Inheritable SDDL entries, each flagged as inherited: full access to SYSTEM and Administrators,
  // read access to Users.
  nodes_[root].inheritableAces = {L"(A;ID;FA;;;SY)", L"(A;ID;FA;;;BA)", L"(A;ID;FR;;;BU)"};
}

// Changes every volume with this letter; a letter that no volume has changes nothing. Tests call
// it while arranging the world, before the job asks which file system a volume has.
void DocumentedWindows::SetFileSystem(wchar_t letter, const std::wstring& fileSystem) {
  for (auto& volume : volumes_) {
    if (volume.letter == letter) volume.fileSystem = fileSystem;
  }
}

bool DocumentedWindows::IsFat(int volume) const {
  const std::wstring& name = volumes_[volume].fileSystem;
  // Exact, case-sensitive names: "fat32" is not FAT here, and NTFS and ReFS are not either.
  return name == L"FAT" || name == L"FAT32" || name == L"exFAT";
}

// SYSTEM may create anywhere. The program is weighed by the folder's Administrators right, and
// every other actor by its Users right.
bool DocumentedWindows::MayCreate(Actor actor, NodeId dir) const {
  const Rights& rights = nodes_.at(dir).rights;
  switch (actor) {
    case Actor::kSystem:
      return true;
    case Actor::kProgram:
      return rights.adminsCreate;
    default:
      return rights.usersCreate;
  }
}

bool DocumentedWindows::MayChange(Actor actor, NodeId id) const {
  const Node& node = nodes_.at(id);
  // CREATOR OWNER: whoever made a file may change it.
  if (actor == Actor::kSystem || node.creator == actor ||
      (actor != Actor::kProgram && node.creator != Actor::kProgram &&
       node.creator != Actor::kSystem)) {
    // Reached when SYSTEM acts, when the actor made the file, or when neither the actor nor the
    // creator is the program or SYSTEM. For example, a holder may change a file that another
    // non-program actor made.
    return true;
  }
  // Otherwise the node's own rights decide: the Administrators right for the program, the Users
  // right for every other actor. SYSTEM never reaches this line.
  return actor == Actor::kProgram ? node.rights.adminsChange : node.rights.usersChange;
}

// Fails if the name already exists (FILE_CREATE) or if the actor is refused; otherwise the file
// gets `data` as contents that are already durable.
bool DocumentedWindows::CreateAs(Actor actor, const std::wstring& path, const Bytes& data) {
  const auto where = Resolve(live_, path, false);
  HANDLE h = INVALID_HANDLE_VALUE;
  ULONG_PTR information = 0;
  if (OpenResolved(actor, where, FILE_WRITE_DATA | SYNCHRONIZE, 0, FILE_CREATE,
                   FILE_SYNCHRONOUS_IO_NONALERT | FILE_NON_DIRECTORY_FILE, 0, &h,
                   &information) != 0) {
    return false;
  }
  Node& node = nodes_.at(OpenOf(h)->node);
  // Setting durableData as well makes the contents count as flushed, so a power-cut state taken
  // after this creation keeps them.
  node.data = node.durableData = data;
  // Closing the handle keeps the new file from being left held by the actor.
  CloseAs(h);
  return true;
}

bool DocumentedWindows::ReplaceAs(Actor actor, const std::wstring& from, const std::wstring& to) {
  // A replacing rename: an existing file at `to` is overwritten instead of causing a name
  // collision.
  return RenameAs(actor, from, to, true);
}

// There is one entry per open handle, so a node held twice appears twice and a node that no handle
// holds does not appear.
std::vector<NodeId> DocumentedWindows::OpenedBy(Actor actor) const {
  std::vector<NodeId> nodes;
  for (const auto& [h, open] : opens_) {
    if (open.actor == actor) nodes.push_back(open.node);
  }
  return nodes;
}

BOOL DocumentedWindows::GetVolumeInformationByHandleW(HANDLE handle, LPWSTR fileSystemName,
                                                      DWORD size) {
  const Open* open = OpenOf(handle);
  if (!open) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const std::wstring& name = volumes_[nodes_.at(open->node).volume].fileSystem;
  // A null buffer skips the copy and the call still succeeds. Otherwise the buffer must also hold
  // the terminating null: "NTFS" needs a size of at least 5, and a size of 4 fails.
  if (fileSystemName) {
    if (size <= name.size()) {
      SetLastError(ERROR_BAD_LENGTH);
      return FALSE;
    }
    std::memcpy(fileSystemName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
  }
  return TRUE;
}

BOOL DocumentedWindows::OpenProcessToken(PHANDLE token) {
  // Each token handle moves the counter by 4. The handle is recorded so that AdjustTokenPrivileges
  // can tell tokens from other handles.
  nextHandle_ += 4;
  tokens_.insert(nextHandle_);
  *token = reinterpret_cast<HANDLE>(nextHandle_);
  return TRUE;
}

BOOL DocumentedWindows::LookupPrivilegeValueW(LPCWSTR name, PLUID value) {
  // Only the restore privilege is known here; a null name or any other name fails with
  // ERROR_NO_SUCH_PRIVILEGE.
  if (!name || std::wcscmp(name, L"SeRestorePrivilege") != 0) {
    SetLastError(ERROR_NO_SUCH_PRIVILEGE);
    return FALSE;
  }
  value->LowPart = kRestorePrivilege;
  value->HighPart = 0;
  return TRUE;
}

BOOL DocumentedWindows::AdjustTokenPrivileges(HANDLE token, BOOL disableAll,
                                              PTOKEN_PRIVILEGES state, DWORD length,
                                              PTOKEN_PRIVILEGES previous, PDWORD returnedLength) {
  if (!tokens_.count(reinterpret_cast<uintptr_t>(token))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Only explicit changes are supported: DisableAllPrivileges and a null new state are both
  // refused before any entry is read.
  if (disableAll || !state) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The previous state lists the privileges the call changed, in a buffer the caller sized.
  TOKEN_PRIVILEGES before{};
  bool allAssigned = true;
  // Starts from the current state. Each restore entry overwrites it, so the last entry for the
  // privilege wins.
  bool next = restoreEnabled;
  for (DWORD i = 0; i < state->PrivilegeCount; ++i) {
    const LUID& luid = state->Privileges[i].Luid;
    // Any other LUID is a privilege the token lacks. It is skipped, and the call still succeeds
    // but reports ERROR_NOT_ALL_ASSIGNED.
    if (luid.LowPart != kRestorePrivilege || luid.HighPart != 0) {
      allAssigned = false;
      continue;
    }
    const bool enable = (state->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED) != 0;
    // The entry is compared with restoreEnabled, which the loop never changes, and only the first
    // change is recorded. With the privilege off, an entry enabling it records {restore LUID, 0}
    // as the previous state.
    if (enable != restoreEnabled && before.PrivilegeCount == 0) {
      before.PrivilegeCount = 1;
      before.Privileges[0].Luid = luid;
      before.Privileges[0].Attributes = restoreEnabled ? SE_PRIVILEGE_ENABLED : 0;
    }
    next = enable;
  }
  if (previous) {
    // A buffer that is too small fails before restoreEnabled is written. The token stays as it
    // was, and the caller learns the size it needs.
    if (length < sizeof(TOKEN_PRIVILEGES)) {
      if (returnedLength) *returnedLength = sizeof(TOKEN_PRIVILEGES);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    *previous = before;
    if (returnedLength) *returnedLength = sizeof(TOKEN_PRIVILEGES);
  }
  // The new state is applied only after every check has passed.
  restoreEnabled = next;
  // The last error is set on success as well, because callers tell a partial grant from a full one
  // only by this value.
  SetLastError(allAssigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
  return TRUE;
}

}  // namespace refontis::test::win32_model
