// The single-instance marks against a small model of the object manager as Microsoft documents
// it: a private namespace can be created and opened only by a token inside its boundary and
// allowed by its descriptor, a name with its alias is looked up in the namespace the process
// opened, and "Global\" names are open to every user.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "platform/win32/single_instance.h"

namespace refontis::platform {
namespace {

struct Process {
  bool administrator = true;
  std::set<std::wstring> openNamespaces;  // by alias
};

struct ObjectManager {
  Process* caller = nullptr;
  std::set<std::wstring> namespaces;          // aliases of namespaces bounded by Administrators
  std::map<std::wstring, bool> mutexes;       // full object name -> only administrators may open
  std::map<uintptr_t, std::wstring> objects;  // handles -> what they hold
  std::map<uintptr_t, bool> boundaryHasAdmins;
  uintptr_t next = 0x100;
  int namespacesCreated = 0;
};

ObjectManager* model = nullptr;

HANDLE NewHandle(const std::wstring& what) {
  model->objects[model->next] = what;
  return reinterpret_cast<HANDLE>(model->next++);
}

HANDLE WINAPI CreateBoundary(LPCWSTR, ULONG) {
  HANDLE h = NewHandle(L"boundary");
  model->boundaryHasAdmins[reinterpret_cast<uintptr_t>(h)] = false;
  return h;
}

BOOL WINAPI AddSid(HANDLE* boundary, PSID sid) {
  BYTE admins[SECURITY_MAX_SID_SIZE] = {};
  DWORD size = sizeof admins;
  CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size);
  if (EqualSid(sid, admins))
    model->boundaryHasAdmins[reinterpret_cast<uintptr_t>(*boundary)] = true;
  return TRUE;
}

VOID WINAPI DeleteBoundary(HANDLE boundary) {
  model->objects.erase(reinterpret_cast<uintptr_t>(boundary));
}

// The caller must be inside the boundary: a boundary of Administrators admits only a token in
// that group.
bool InsideBoundary(LPVOID boundary) {
  const bool admins = model->boundaryHasAdmins[reinterpret_cast<uintptr_t>(boundary)];
  return !admins || model->caller->administrator;
}

HANDLE WINAPI CreateNamespace(LPSECURITY_ATTRIBUTES, LPVOID boundary, LPCWSTR alias) {
  if (!InsideBoundary(boundary)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (model->namespaces.count(alias) != 0) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return nullptr;
  }
  model->namespaces.insert(alias);
  ++model->namespacesCreated;
  model->caller->openNamespaces.insert(alias);
  SetLastError(ERROR_SUCCESS);
  return NewHandle(L"namespace");
}

HANDLE WINAPI OpenNamespace(LPVOID boundary, LPCWSTR alias) {
  // The descriptor the program gives lets administrators and the system in, nobody else.
  if (!InsideBoundary(boundary) || !model->caller->administrator) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (model->namespaces.count(alias) == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  model->caller->openNamespaces.insert(alias);
  SetLastError(ERROR_SUCCESS);
  return NewHandle(L"namespace");
}

HANDLE WINAPI CreateMutexStandIn(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR name) {
  std::wstring full = name;
  const size_t slash = full.find(L'\\');
  // A name whose prefix is the alias of a namespace the process opened lies in that namespace;
  // any other prefix than "Global" is a name in the session's own folder.
  if (slash != std::wstring::npos && full.substr(0, slash) != L"Global" &&
      model->caller->openNamespaces.count(full.substr(0, slash)) != 0) {
    full = L"private:" + full;
  }
  if (const auto it = model->mutexes.find(full); it != model->mutexes.end()) {
    if (it->second && !model->caller->administrator) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    SetLastError(ERROR_ALREADY_EXISTS);
    return NewHandle(full);
  }
  // The default descriptor of an elevated token gives the mutex to administrators and the system.
  model->mutexes[full] = model->caller->administrator;
  SetLastError(ERROR_SUCCESS);
  return NewHandle(full);
}

BOOL WINAPI CloseStandIn(HANDLE h) {
  return model->objects.erase(reinterpret_cast<uintptr_t>(h)) == 1;
}

const InstanceCalls kModelCalls = {&CreateBoundary,  &AddSid,        &DeleteBoundary,
                                   &CreateNamespace, &OpenNamespace, &CreateMutexStandIn,
                                   &CloseStandIn};

class InstanceModel : public ::testing::Test {
 protected:
  InstanceModel() { model = &objects; }
  ~InstanceModel() override { model = nullptr; }

  bool AcquireAs(Process& process, SingleInstanceMarks& marks, const std::string& name) {
    objects.caller = &process;
    return marks.Acquire(name);
  }

  ObjectManager objects;
  Process elevated, secondElevated, standardUser{false, {}};
};

TEST_F(InstanceModel, AStandardUsersGlobalMutexBlocksNoCopyAndASecondElevatedCopyIsRefused) {
  // What any user can make first, before an administrator starts the program.
  objects.caller = &standardUser;
  HANDLE squatter = CreateMutexStandIn(nullptr, FALSE, L"Global\\refontis.EXE");
  ASSERT_NE(squatter, nullptr);

  SingleInstanceMarks first(kModelCalls), second(kModelCalls);
  EXPECT_TRUE(AcquireAs(elevated, first, "refontis.EXE"));
  EXPECT_TRUE(AcquireAs(elevated, first, "Refontis.Updater.{shared}"));
  EXPECT_TRUE(AcquireAs(elevated, first, "refontis.EXE")) << "a mark it holds stays its own";
  EXPECT_EQ(
      objects.mutexes.count(L"private:" + std::wstring(kInstanceNamespace) + L"\\refontis.EXE"),
      1u);
  EXPECT_FALSE(AcquireAs(secondElevated, second, "refontis.EXE"));
  EXPECT_FALSE(AcquireAs(secondElevated, second, "Refontis.Updater.{shared}"));
  EXPECT_EQ(objects.namespacesCreated, 1) << "the second copy joins the first one's namespace";
}

TEST_F(InstanceModel, AStandardUserCannotTakeTheNamespaceOrItsMarksFirst) {
  SingleInstanceMarks squatter(kModelCalls), program(kModelCalls);
  // A copy started without the Administrators group enters nothing and holds nothing.
  EXPECT_TRUE(AcquireAs(standardUser, squatter, "refontis.EXE"));
  EXPECT_TRUE(objects.namespaces.empty());
  // Names under the alias outside the namespace are the session's own, never the namespace's.
  objects.caller = &standardUser;
  ASSERT_NE(CreateMutexStandIn(nullptr, FALSE, L"Refontis.Updater\\refontis.EXE"), nullptr);
  EXPECT_TRUE(AcquireAs(elevated, program, "refontis.EXE"));
}

TEST_F(InstanceModel, WithoutPrivateNamespacesTheGlobalNameStillKeepsOneCopy) {
  InstanceCalls calls = kModelCalls;
  calls.createPrivateNamespaceW = nullptr;
  calls.openPrivateNamespaceW = nullptr;
  SingleInstanceMarks first(calls), second(calls);
  EXPECT_TRUE(AcquireAs(elevated, first, "refontis.EXE"));
  EXPECT_EQ(objects.mutexes.count(L"Global\\refontis.EXE"), 1u);
  EXPECT_FALSE(AcquireAs(secondElevated, second, "refontis.EXE"));
}

}  // namespace
}  // namespace refontis::platform
