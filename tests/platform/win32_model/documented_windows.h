// An in-memory Windows file system that behaves as Microsoft documents it (the API pages and
// the file-system algorithms of MS-FSA), for driving the back-end's real replacement and listing
// code where Wine cannot judge: Wine locks nothing, grants every right and treats every reparse
// point alike. It keeps what a power cut would keep apart from what it would lose, lets an
// attacker act between any two calls, fails any call on a countdown, and records every change
// the program itself makes so that a test can tell what the program touched.
#pragma once

#include <aclapi.h>
#include <winternl.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/windows_api.h"

namespace refontis::test::win32_model {

using Bytes = std::vector<uint8_t>;
using NodeId = uint64_t;

// Reparse tags (winnt.h values; the SDK of the build may lack the newer ones).
inline constexpr DWORD kTagMountPoint = 0xA0000003;  // junctions and mount points
inline constexpr DWORD kTagSymlink = 0xA000000C;
inline constexpr DWORD kTagDedup = 0x80000013;
inline constexpr DWORD kTagWof = 0x80000017;  // files compressed by compact /EXE
inline constexpr DWORD kTagCloud6 = 0x9000601A;
inline constexpr DWORD kAttributeRecallOnOpen = 0x00040000;
inline constexpr DWORD kAttributeRecallOnDataAccess = 0x00400000;

// Who acts: the program under test, or another process of the same machine.
enum class Actor { kProgram, kAttacker, kHolder, kSystem };

// The owners the model knows (string SIDs).
inline const std::wstring kAdministrators = L"S-1-5-32-544";
inline const std::wstring kStandardUser = L"S-1-5-21-1000-2000-3000-1001";
inline const std::wstring kTrustedInstaller =
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// Who may change a node, beside the rights of a node's own creator: a minimal stand-in for its
// DACL. Standard users are the attacker and holders; the program acts as an administrator; the
// system may do anything.
struct Rights {
  bool usersCreate = true;   // a folder: standard users may add entries to it
  bool usersChange = true;   // standard users may write, re-permission, rename or delete it
  bool adminsCreate = true;  // a folder: Administrators may add entries to it
  bool adminsChange = true;  // Administrators may (a font owned by TrustedInstaller: no)
};

// A security descriptor as a value: owner, group, and the DACL as SDDL with its protection.
struct Security {
  std::wstring owner;  // string SID
  std::wstring group;
  bool protectedDacl = false;
  std::vector<std::wstring> aces;  // SDDL ACE strings, "(A;ID;FA;;;BA)"
  bool operator==(const Security&) const = default;
};

struct Node {
  NodeId id = 0;
  int volume = 0;  // index into the volume table
  uint32_t fileIndex = 0;
  bool directory = false;
  DWORD attributes = 0;
  DWORD reparseTag = 0;
  std::wstring target;  // a name surrogate's absolute target ("C:\\dir")
  Security security;
  std::vector<std::wstring> inheritableAces;  // a folder's ACEs its new children get
  Bytes data;                                 // what reads see
  Bytes durableData;                          // what a power cut keeps: the data of the last flush
  bool createdByProgram = false;
  bool loadedBySystem = false;  // a loaded font: the System process maps it
  Rights rights;
  Actor creator = Actor::kSystem;  // who created it (its owner may always change it)
  uint16_t sequence = 1;           // NTFS: the file reference's sequence number
  bool deleted = false;            // no name left and no open
};

// A folder's entries: by upper-cased name, the name as created and the node.
struct Entry {
  std::wstring name;
  NodeId node = 0;
};
using Entries = std::map<std::wstring, Entry>;
using Namespace = std::map<NodeId, Entries>;  // every folder's entries

// One namespace change as the file system logs it; a rename over a name is one record.
struct JournalRecord {
  struct Step {
    bool link = false;  // link `node` as `name` in `dir`, or unlink `name` from `dir`
    NodeId dir = 0;
    std::wstring name;
    NodeId node = 0;
  };
  std::vector<Step> steps;
};

struct DelayedRename {
  std::wstring from, to;
  bool replace = false;
};

// What the program itself did to the file system, for the tests' judgement.
struct Effect {
  enum Kind { kRead, kWrite, kSetAttributes, kSetSecurity, kLink, kUnlink, kDisplace } kind;
  NodeId node = 0;
  NodeId dir = 0;  // for name changes
  std::wstring name;
  bool seenBeforeDisplaced = false;  // kDisplace: the program had opened that very node there
};

struct Open {
  Actor actor = Actor::kProgram;
  NodeId node = 0;
  NodeId dir = 0;  // the name it was opened by
  std::wstring name;
  ACCESS_MASK access = 0;
  ULONG share = 0;
  bool synchronous = true;
  uint64_t position = 0;
  // A folder's enumeration through this handle: the names as the last restart found them.
  std::vector<std::wstring> enumerated;
  size_t enumeratedNext = 0;
};

// A fault for the Nth call of one kind (counted from 1): that call, or every call of that kind
// from it on, fails with `error` (an NTSTATUS for the native calls, a Win32 error otherwise).
struct Fault {
  std::string call;
  int occurrence = 0;
  bool persistent = false;
  DWORD error = 0;
};

class DocumentedWindows {
 public:
  DocumentedWindows();

  // --- Building the world (as the tests' setup, before recording starts) ---
  NodeId MakeFolder(const std::wstring& path);
  NodeId MakeFile(const std::wstring& path, const Bytes& data, DWORD attributes = 0);
  // A name surrogate (kTagMountPoint or kTagSymlink) leading to an absolute DOS path.
  NodeId MakeLink(const std::wstring& path, const std::wstring& target, DWORD tag, bool directory);
  void SetSecurity(NodeId id, const Security& security);  // normalised through SDDL
  // A symbolic link `name` in the object directory "\\RPC Control", which any user may make.
  void MakeObjectLink(const std::wstring& name, const std::wstring& target);
  bool MakeHardLink(const std::wstring& existing, const std::wstring& path);
  Node& At(NodeId id) { return nodes_.at(id); }
  const Node& At(NodeId id) const { return nodes_.at(id); }
  std::optional<NodeId> Lookup(const std::wstring& path, bool followLast = false) const;
  std::optional<NodeId> EntryOf(NodeId dir, const std::wstring& name) const;
  // The durable image starts here: what was built so far survives any power cut.
  void StartRecording();
  // Another fixed volume, with its file system ("NTFS", "ReFS", "FAT32", "exFAT").
  void AddVolume(wchar_t letter, DWORD serial, const std::wstring& fileSystem);
  void SetFileSystem(wchar_t letter, const std::wstring& fileSystem);
  // Creates `path` as `actor` would, under the rights of its folder; false when refused.
  bool CreateAs(Actor actor, const std::wstring& path, const Bytes& data);
  // Renames `from` over an existing `to`, as MoveFileEx with MOVEFILE_REPLACE_EXISTING would.
  bool ReplaceAs(Actor actor, const std::wstring& from, const std::wstring& to);
  // The nodes `actor` has open now.
  std::vector<NodeId> OpenedBy(Actor actor) const;
  // The names the program opened relative to a held folder, and how many of those opens
  // followed a link to somewhere else.
  std::vector<std::wstring> relativeNames;
  int relativeOpensFollowed = 0;

  // --- Other processes, acting through the same rules as the program ---
  HANDLE OpenAs(Actor actor, const std::wstring& path, ACCESS_MASK access, ULONG share,
                bool followLast, NTSTATUS* status = nullptr);
  void CloseAs(HANDLE h);
  void CloseAllOf(Actor actor);
  // Renames by path (open with DELETE, rename, close), as any process may; false when refused.
  bool RenameAs(Actor actor, const std::wstring& from, const std::wstring& to,
                bool replaceExisting = false);
  bool DeleteAs(Actor actor, const std::wstring& path);
  // Holds the file for the system process as a loaded font.
  void LoadFont(const std::wstring& path);
  // The system's next start: every open ends, the delayed renames run in order.
  void Restart();

  // --- The stand-ins' work (model_calls.cpp binds the table's entries to these) ---
  NTSTATUS NtCreateFile(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes,
                        PIO_STATUS_BLOCK io, ULONG fileAttributes, ULONG share, ULONG disposition,
                        ULONG options);
  NTSTATUS NtSetInformationFile(HANDLE handle, PIO_STATUS_BLOCK io, PVOID information, ULONG length,
                                FILE_INFORMATION_CLASS informationClass);
  HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
  BOOL CloseHandle(HANDLE handle);
  BOOL GetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION info);
  BOOL GetFileInformationByHandleEx(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS informationClass,
                                    LPVOID information, DWORD length);
  BOOL SetFileInformationByHandle(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS informationClass,
                                  LPVOID information, DWORD length);
  BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped);
  BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD size, LPDWORD written,
                 LPOVERLAPPED overlapped);
  BOOL FlushFileBuffers(HANDLE handle);
  BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, PLARGE_INTEGER position,
                        DWORD method);
  BOOL GetFileSizeEx(HANDLE handle, PLARGE_INTEGER size);
  DWORD GetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION which, PSID* owner,
                        PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor);
  DWORD SetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION which, PSID owner,
                        PSID group, PACL dacl, PACL sacl);
  BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
  DWORD GetFinalPathNameByHandleW(HANDLE handle, LPWSTR path, DWORD size, DWORD flags);
  HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
  BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
  BOOL FindClose(HANDLE find);
  BOOL GetVolumeInformationByHandleW(HANDLE handle, LPWSTR fileSystemName, DWORD size);
  // The program's token: SeRestorePrivilege is held, and disabled until the program enables it.
  BOOL OpenProcessToken(PHANDLE token);
  BOOL LookupPrivilegeValueW(LPCWSTR name, PLUID value);
  BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES state, DWORD length,
                             PTOKEN_PRIVILEGES previous, PDWORD returnedLength);
  bool restoreEnabled = false;
  // The calls the program made while the restore privilege was enabled.
  std::vector<std::string> callsWhileRestoreEnabled;

  // --- Around every call ---
  // Called by each stand-in first: counts the call, runs the observer and the attacker, and
  // tells whether a fault is due (then `error` is what the call gives).
  bool BeginCall(const std::string& name, DWORD* error);
  std::vector<Fault> faults;
  // Runs before every call the program makes, with the call's index and name.
  std::function<void(DocumentedWindows&, int, const std::string&)> beforeCall;
  std::vector<std::string> callLog;  // every call the program made, in order
  std::map<std::string, int> callCounts;

  // --- What the tests judge ---
  std::vector<Effect> effects;
  int downloads = 0;  // opens or listings that fetch a cloud placeholder's data
  std::vector<DelayedRename> delayedRenames;
  int sleeps = 0;
  // The states a power cut right now could leave: one per kept prefix of the namespace
  // journal, each with the delayed renames applied as at the next start.
  std::vector<Namespace> PowerCutStates() const;
  // The durable data of the node named `name` in folder `dir` of a state; nothing when the
  // name is gone.
  std::optional<Bytes> DurableContentAt(const Namespace& state, NodeId dir,
                                        const std::wstring& name) const;
  const Namespace& Live() const { return live_; }
  int OpenCount(Actor actor) const;
  std::wstring PathOf(NodeId id) const;  // a folder's path, from its parent chain

 private:
  struct Resolved {
    NTSTATUS status = 0;
    NodeId dir = 0;  // the folder that holds (or would hold) the last name
    std::wstring name;
    std::optional<NodeId> node;
  };
  struct Volume {
    wchar_t letter;
    DWORD serial;
    NodeId root;
    uint32_t nextIndex;
    std::wstring fileSystem = L"NTFS";
    // The file indexes of deleted files and their last sequence numbers, reused first.
    std::vector<std::pair<uint32_t, uint16_t>> freed;
  };
  bool IsFat(int volume) const;
  // Whether `actor` may add an entry to `dir`, or change (write, delete) `node`.
  bool MayCreate(Actor actor, NodeId dir) const;
  bool MayChange(Actor actor, NodeId node) const;
  std::set<uintptr_t> tokens_;

  NodeId NewNode(int volume, bool directory);
  static std::wstring Key(const std::wstring& name);
  static std::vector<std::wstring> Split(const std::wstring& path);
  // Resolves a DOS path ("C:\\a\\b", "\\\\?\\C:\\a\\b", "\\??\\C:\\a\\b") in a namespace:
  // every name surrogate followed, the last one only when `followLast`.
  Resolved Resolve(const Namespace& ns, const std::wstring& path, bool followLast,
                   bool caseSensitive = false, int depth = 0) const;
  Resolved ResolveFrom(const Namespace& ns, NodeId dir, std::vector<std::wstring> names,
                       bool followLast, bool caseSensitive, int depth) const;
  std::optional<NodeId> Find(const Namespace& ns, NodeId dir, const std::wstring& name,
                             bool caseSensitive) const;
  NTSTATUS OpenResolved(Actor actor, const Resolved& where, ACCESS_MASK access, ULONG share,
                        ULONG disposition, ULONG options, ULONG fileAttributes, HANDLE* handle,
                        ULONG_PTR* information);
  NTSTATUS CheckSharing(NodeId node, ACCESS_MASK access, ULONG share) const;
  NTSTATUS Rename(Open& open, HANDLE rootDirectory, const std::wstring& newName, bool replace);
  NTSTATUS SetDisposition(Open& open, bool remove);
  void Apply(JournalRecord record, bool byProgram);
  static void ApplyTo(Namespace& ns, const JournalRecord& record);
  // What a delayed rename does to a namespace at the next start; nothing when it fails.
  std::optional<JournalRecord> DelayedRecord(const Namespace& ns,
                                             const DelayedRename& rename) const;
  void Closed(NodeId node);
  Open* OpenOf(HANDLE h);
  // The open behind a handle that was granted some of `needed`; nothing (and the last error
  // the call gives) otherwise.
  Open* OpenWithAccess(HANDLE h, ACCESS_MASK needed);
  // FileIdBothDirectoryInfo and its restart: the next entries of the folder behind `open`.
  BOOL EnumerateFolder(Open& open, bool restart, LPVOID information, DWORD length);
  HANDLE NewHandle(Open open);
  void Record(Effect effect);

  std::vector<Volume> volumes_;
  std::map<NodeId, Node> nodes_;
  Namespace live_;
  Namespace durableBase_;  // at StartRecording
  std::vector<JournalRecord> journal_;
  std::map<NodeId, NodeId> parentOf_;                 // folders: their parent folder
  std::map<std::wstring, std::wstring> objectLinks_;  // in "\\RPC Control", by upper-cased name
  std::map<uintptr_t, Open> opens_;
  struct Listing {
    std::vector<WIN32_FIND_DATAW> entries;
    size_t next = 0;
  };
  std::map<uintptr_t, Listing> finds_;
  std::set<std::pair<NodeId, std::wstring>> deletePending_;  // (folder, key) links
  std::set<std::pair<NodeId, std::wstring>> deleteByProgram_;
  std::map<std::pair<NodeId, std::wstring>, NodeId> seenAt_;  // the program's last open there
  uintptr_t nextHandle_ = 0x1000;
  NodeId nextNode_ = 1;
  bool recording_ = false;
  int callIndex_ = 0;
};

// The statuses the model gives, in Win32 terms (RtlNtStatusToDosError's documented mapping).
ULONG StatusToError(NTSTATUS status);

}  // namespace refontis::test::win32_model
