// The POSIX platform's file and folder calls, and the exclusive temporary files, in a real
// temporary folder.
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/posix_platform.h"

namespace refontis::platform {
namespace {

using Bytes = std::vector<uint8_t>;

// Test-side reads and writes use standard streams, not the platform, so they check its results
// independently.
Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Deterministic, and long enough to need several rounds of a copy loop.
Bytes Pattern(size_t size, uint32_t seed) {
  // One linear congruential step per byte, keeping bits 16 to 23 of the state; equal seeds give
  // equal bytes.
  Bytes bytes(size);
  for (auto& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 16);
  }
  return bytes;
}

// lstat describes the link itself, so this tells whether `path` is still a link rather than what
// it points at.
bool IsSymlink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// nftw callback that removes each entry it visits; a failing remove returns nonzero, which stops
// the walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// A fresh folder under /tmp for each test; `dir` ends in '/'.
class PosixFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place and creates a folder of that unique name, so concurrent
    // runs do not collide.
    char name[] = "/tmp/refontis-platform-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    root_ = name;
    dir = root_ + "/";
  }
  // FTW_DEPTH visits a folder's contents before the folder, so each remove finds it empty.
  // FTW_PHYS removes links without following them, so the /proc link made below is unlinked, not
  // walked. 16 caps the descriptors nftw keeps open.
  void TearDown() override { ::nftw(root_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

  // `root_` has no trailing '/', for tests that pass the folder itself; `dir` has one, for
  // building entry paths.
  std::string root_;
  std::string dir;
  PosixPlatform platform;
};

TEST_F(PosixFilesTest, TempFolderHonoursTmpdirAndEndsInSeparator) {
  // TMPDIR is saved and restored at the end, since the cases change the process environment that
  // later tests share.
  const char* saved = std::getenv("TMPDIR");
  const std::optional<std::string> restore =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  // The platform adds a missing '/', and falls back to /tmp/ both when TMPDIR is empty and when it
  // is unset.
  const struct {
    const char* tmpdir;  // nullptr: unset
    const char* expected;
  } cases[] = {{"/var/tmp/x", "/var/tmp/x/"},
               {"/var/tmp/y/", "/var/tmp/y/"},
               {"", "/tmp/"},
               {nullptr, "/tmp/"}};
  for (const auto& c : cases) {
    if (c.tmpdir == nullptr) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", c.tmpdir, 1);
    }
    EXPECT_EQ(platform.TempFolder(), c.expected) << (c.tmpdir ? c.tmpdir : "(unset)");
  }
  if (restore) {
    ::setenv("TMPDIR", restore->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

TEST_F(PosixFilesTest, WholeFilesRoundTripThroughWriteAndRead) {
  const Bytes bytes = Pattern(70000, 1);
  ASSERT_TRUE(WriteWholeFile(platform, dir + "f.bin", bytes, CreateMode::kCreateNew));
  EXPECT_EQ(ReadBytes(dir + "f.bin"), bytes);
  // The last argument asks for that many zero bytes after the contents: with 3 the result is 70003
  // bytes, the last three zero.
  const auto read = ReadWholeFile(platform, dir + "f.bin", ShareMode::kShared, 3);
  ASSERT_TRUE(read);
  Bytes padded = bytes;
  padded.insert(padded.end(), 3, 0);
  EXPECT_EQ(Bytes(read->begin(), read->end()), padded);
  // kCreateAlways replaces a longer file completely.
  ASSERT_TRUE(WriteWholeFile(platform, dir + "f.bin", Text("short"), CreateMode::kCreateAlways));
  EXPECT_EQ(ReadBytes(dir + "f.bin"), Text("short"));

  // An empty file, a missing name and a folder are each refused rather than read as empty.
  WriteBytes(dir + "empty", {});
  EXPECT_FALSE(ReadWholeFile(platform, dir + "empty", ShareMode::kShared, 0));
  EXPECT_FALSE(ReadWholeFile(platform, dir + "missing", ShareMode::kShared, 0));
  EXPECT_FALSE(ReadWholeFile(platform, root_, ShareMode::kShared, 0));  // a folder
}

TEST_F(PosixFilesTest, ExclusiveReadKeepsOutAnotherExclusiveReader) {
  WriteBytes(dir + "f", Text("abc"));
  auto first = platform.OpenForRead(dir + "f", ShareMode::kExclusive);
  ASSERT_TRUE(first);
  // Exclusive keeps out only another exclusive open: a shared read still gets in, and once `first`
  // is released an exclusive open succeeds again.
  EXPECT_FALSE(platform.OpenForRead(dir + "f", ShareMode::kExclusive));
  EXPECT_TRUE(platform.OpenForRead(dir + "f", ShareMode::kShared));
  first.reset();
  EXPECT_TRUE(platform.OpenForRead(dir + "f", ShareMode::kExclusive));
}

TEST_F(PosixFilesTest, CreateNewRefusesExistingFilesAndLinks) {
  WriteBytes(dir + "existing", Text("keep me"));
  // `link` names an existing file and `dangling` a name not yet made; kCreateNew must refuse all
  // three names rather than write through a link.
  ASSERT_EQ(::symlink((dir + "existing").c_str(), (dir + "link").c_str()), 0);
  ASSERT_EQ(::symlink((dir + "made-through-link").c_str(), (dir + "dangling").c_str()), 0);
  for (const char* name : {"existing", "link", "dangling"}) {
    EXPECT_FALSE(platform.CreateForWrite(dir + name, CreateMode::kCreateNew)) << name;
  }
  EXPECT_EQ(ReadBytes(dir + "existing"), Text("keep me"));
  // Nothing was created at the dangling link's target, and both links are still links.
  EXPECT_FALSE(platform.FileExists(dir + "made-through-link"));
  EXPECT_TRUE(IsSymlink(dir + "link"));
  EXPECT_TRUE(IsSymlink(dir + "dangling"));

  auto fresh = platform.CreateForWrite(dir + "fresh", CreateMode::kCreateNew);
  ASSERT_TRUE(fresh);
  ASSERT_TRUE(fresh->Write(Text("new")));
  ASSERT_TRUE(fresh->Close());
  EXPECT_EQ(ReadBytes(dir + "fresh"), Text("new"));
}

TEST_F(PosixFilesTest, ExistsDeleteAndDanglingLinks) {
  WriteBytes(dir + "file", Text("x"));
  ASSERT_EQ(::mkdir((dir + "sub").c_str(), 0755), 0);
  ASSERT_EQ(::symlink((dir + "nowhere").c_str(), (dir + "dangling").c_str()), 0);
  ASSERT_EQ(::symlink((dir + "file").c_str(), (dir + "link").c_str()), 0);
  EXPECT_TRUE(platform.FileExists(dir + "file"));
  EXPECT_TRUE(platform.FileExists(dir + "sub"));
  // FileExists looks at the name itself: a dangling link counts, while the name it points at does
  // not.
  EXPECT_TRUE(platform.FileExists(dir + "dangling"));  // the name is taken
  EXPECT_FALSE(platform.FileExists(dir + "nowhere"));

  // Deleting the link removes only the link; the file keeps its byte.
  EXPECT_TRUE(platform.DeleteFile(dir + "link"));  // the link goes, not what it names
  EXPECT_FALSE(platform.FileExists(dir + "link"));
  EXPECT_EQ(ReadBytes(dir + "file"), Text("x"));
  EXPECT_TRUE(platform.DeleteFile(dir + "dangling"));
  EXPECT_TRUE(platform.DeleteFile(dir + "file"));
  EXPECT_FALSE(platform.FileExists(dir + "file"));
  // Deleting a name that is already gone fails.
  EXPECT_FALSE(platform.DeleteFile(dir + "file"));
}

TEST_F(PosixFilesTest, CopyOverwritesWithAnExactCopy) {
  const Bytes source = Pattern(3 * 1024 * 1024 + 17, 7);  // several rounds of the copy buffer
  WriteBytes(dir + "source", source);
  WriteBytes(dir + "target", Pattern(4 * 1024 * 1024, 9));  // longer: must be cut
  // With failIfExists false the copy replaces the existing target, and the source must read back
  // unchanged afterwards.
  ASSERT_TRUE(platform.CopyFile(dir + "source", dir + "target", false));
  EXPECT_EQ(ReadBytes(dir + "target"), source);
  EXPECT_EQ(ReadBytes(dir + "source"), source);

  ASSERT_TRUE(platform.CopyFile(dir + "source", dir + "new", false));
  EXPECT_EQ(ReadBytes(dir + "new"), source);

  // A failed copy from a missing source must leave no target behind.
  EXPECT_FALSE(platform.CopyFile(dir + "missing", dir + "other", false));
  EXPECT_FALSE(platform.FileExists(dir + "other"));
  EXPECT_FALSE(platform.CopyFile(root_, dir + "other", false));  // a folder is no file
}

TEST_F(PosixFilesTest, CopyWithFailIfExistsKeepsTheExistingFile) {
  WriteBytes(dir + "source", Text("source bytes"));
  WriteBytes(dir + "target", Text("old"));
  // With failIfExists true, an existing file or a dangling link at the target makes the copy fail,
  // and nothing is written through the link.
  EXPECT_FALSE(platform.CopyFile(dir + "source", dir + "target", true));
  EXPECT_EQ(ReadBytes(dir + "target"), Text("old"));
  ASSERT_EQ(::symlink((dir + "via-link").c_str(), (dir + "dangling").c_str()), 0);
  EXPECT_FALSE(platform.CopyFile(dir + "source", dir + "dangling", true));
  EXPECT_FALSE(platform.FileExists(dir + "via-link"));
  ASSERT_TRUE(platform.CopyFile(dir + "source", dir + "fresh", true));
  EXPECT_EQ(ReadBytes(dir + "fresh"), Text("source bytes"));
}

TEST_F(PosixFilesTest, CopyOntoItselfLeavesTheFileIntact) {
  const Bytes bytes = Pattern(5000, 3);
  WriteBytes(dir + "font.otf", bytes);
  // The same file is reached three ways: its own name, a hard link sharing its inode, and a
  // symlink. A copy that truncated its target first would empty the source, so each must be
  // refused with the bytes intact.
  ASSERT_EQ(::link((dir + "font.otf").c_str(), (dir + "hard").c_str()), 0);
  ASSERT_EQ(::symlink((dir + "font.otf").c_str(), (dir + "soft").c_str()), 0);
  for (const char* to : {"font.otf", "hard", "soft"}) {
    EXPECT_FALSE(platform.CopyFile(dir + "font.otf", dir + to, false)) << to;
    EXPECT_EQ(ReadBytes(dir + "font.otf"), bytes) << to;
  }
}

TEST_F(PosixFilesTest, ListFolderGivesNamesWithWindowsAttributes) {
  ASSERT_EQ(::mkdir((dir + "sub").c_str(), 0755), 0);
  WriteBytes(dir + "sub/inner.otf", Text("i"));
  WriteBytes(dir + "plain.otf", Text("p"));
  WriteBytes(dir + "ro.otf", Text("r"));
  // 0444 clears every write bit, so ro.otf lists as read-only.
  ASSERT_EQ(::chmod((dir + "ro.otf").c_str(), 0444), 0);
  WriteBytes(dir + "group-ro.otf", Text("g"));
  ASSERT_EQ(::chmod((dir + "group-ro.otf").c_str(), 0644), 0);  // only the owner's bit counts
  ASSERT_EQ(::symlink((dir + "sub").c_str(), (dir + "folder-link").c_str()), 0);
  ASSERT_EQ(::symlink("plain.otf", (dir + "file-link").c_str()), 0);
  ASSERT_EQ(::symlink((dir + "nowhere").c_str(), (dir + "dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir + "pipe").c_str(), 0644), 0);

  // The dangling link and the FIFO are made too, but must not appear, since `got` is compared with
  // `expected` as a whole.
  const auto entries = platform.ListFolder(dir);
  ASSERT_TRUE(entries);
  std::map<std::string, uint32_t> got;
  // emplace fails for a name already seen, so each name must be listed once.
  for (const auto& e : *entries) EXPECT_TRUE(got.emplace(e.name, e.attributes).second) << e.name;
  // Links take the attributes of what they point at: folder-link is a folder, file-link a plain
  // file; "." and ".." are listed too.
  const std::map<std::string, uint32_t> expected = {
      {".", kAttributeDirectory},
      {"..", kAttributeDirectory},
      {"sub", kAttributeDirectory},
      {"folder-link", kAttributeDirectory},
      {"plain.otf", 0},
      {"file-link", 0},
      {"ro.otf", kAttributeReadOnly},
      {"group-ro.otf", 0},
  };
  EXPECT_EQ(got, expected);

  // The linked folder lists as the folder itself.
  const auto viaLink = platform.ListFolder(dir + "folder-link/");
  ASSERT_TRUE(viaLink);
  bool inner = false;
  for (const auto& e : *viaLink) inner = inner || (e.name == "inner.otf" && e.attributes == 0);
  EXPECT_TRUE(inner);

  // A missing folder, and a file named as a folder, are both refused.
  EXPECT_FALSE(platform.ListFolder(dir + "missing/"));
  EXPECT_FALSE(platform.ListFolder(dir + "plain.otf/"));
}

TEST_F(PosixFilesTest, ListFolderStaysOnItsDevice) {
  struct stat here {
  }, proc{};
  ASSERT_EQ(::stat(root_.c_str(), &here), 0);
  // The test needs /proc on a device other than the temporary folder's, and is skipped otherwise.
  if (::stat("/proc", &proc) != 0 || proc.st_dev == here.st_dev) {
    GTEST_SKIP() << "no /proc on another device";
  }
  ASSERT_EQ(::symlink("/proc", (dir + "proc-link").c_str()), 0);
  ASSERT_EQ(::mkdir((dir + "same").c_str(), 0755), 0);
  ASSERT_EQ(::symlink((dir + "same").c_str(), (dir + "same-link").c_str()), 0);
  const auto entries = platform.ListFolder(dir);
  ASSERT_TRUE(entries);
  std::map<std::string, uint32_t> got;
  for (const auto& e : *entries) got[e.name] = e.attributes;
  // The link to /proc's device is dropped, while a link to a folder on the same device lists as a
  // folder.
  EXPECT_EQ(got.count("proc-link"), 0u);
  EXPECT_EQ(got["same-link"], kAttributeDirectory);
  EXPECT_EQ(got["same"], kAttributeDirectory);
}

}  // namespace
}  // namespace refontis::platform
