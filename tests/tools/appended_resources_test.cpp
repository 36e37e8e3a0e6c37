// The data appended to the POSIX program: written, found again, and refused when damaged.
#include "platform/appended_resources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix/appended_lookup.h"

namespace refontis::platform {
namespace {

using Bytes = std::vector<uint8_t>;

// The bytes the data is appended to. Their size, 9, is passed as the offset where the appended
// data begins.
const Bytes kProgram = {0x7F, 'E', 'L', 'F', 1, 2, 3, 4, 5};

Bytes Made() {
  Bytes file = kProgram;
  const Bytes tail = EncodeAppendedResources(
      {{"INIFILE", 2000, {'[', 'A', ']'}}, {"FONT_PA", 2001, Bytes(300, 7)}}, file.size());
  file.insert(file.end(), tail.begin(), tail.end());
  return file;
}

// The caller removes the file. A failed mkstemp is reported but the test goes on.
std::string Write(const Bytes& bytes) {
  char path[] = "/tmp/refontis-appended-XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
  return path;
}

// The lookups come after the file has been removed, so the table cannot depend on reading the file
// later. An id that was never written gives no result.
TEST(AppendedResources, TheProgramFindsWhatWasAppended) {
  const std::string path = Write(Made());
  ResourceTable table;
  ASSERT_TRUE(LoadAppendedResources(path, table));
  ::unlink(path.c_str());
  const auto ini = table.Find("INIFILE", 2000);
  const auto patch = table.Find("FONT_PA", 2001);
  ASSERT_TRUE(ini && patch);
  EXPECT_EQ(Bytes(ini->begin(), ini->end()), (Bytes{'[', 'A', ']'}));
  EXPECT_EQ(Bytes(patch->begin(), patch->end()), Bytes(300, 7));
  EXPECT_FALSE(table.Find("FONT_PA", 2002));
}

// Each case spoils a fresh copy. The load has to fail and leave no INIFILE entry behind, so a
// refused file registers nothing at all.
TEST(AppendedResources, DamagedOrMissingDataIsNotTaken) {
  const size_t end = Made().size();
  const struct {
    const char* what;
    std::function<void(Bytes&)> spoil;
  } cases[] = {
      {"no data at all", [](Bytes& b) { b = kProgram; }},
      {"shorter than a trailer", [](Bytes& b) { b.resize(10); }},
      {"another magic", [end](Bytes& b) { b[end - 1] = 'X'; }},
      {"a byte lost before the trailer", [end](Bytes& b) { b.erase(b.begin() + end - 30); }},
      {"a payload offset past the file", [end](Bytes& b) { b[end - 24 + 7] = 0x40; }},
      {"a record longer than the payload", [](Bytes& b) { b[kProgram.size() + 8 + 4 + 3] = 0x10; }},
      {"a record header cut short",
       [end](Bytes& b) {  // the payload claims 4 bytes fewer: the last record runs out
         b[end - 16] = static_cast<uint8_t>(b[end - 16] - 4);
         b[end - 24] = static_cast<uint8_t>(b[end - 24] + 4);
       }},
  };
  for (const auto& c : cases) {
    Bytes file = Made();
    c.spoil(file);
    const std::string path = Write(file);
    ResourceTable table;
    EXPECT_FALSE(LoadAppendedResources(path, table)) << c.what;
    EXPECT_FALSE(table.Find("INIFILE", 2000)) << c.what;
    ::unlink(path.c_str());
  }
  ResourceTable table;
  // A path that cannot be opened is refused like damaged data.
  EXPECT_FALSE(LoadAppendedResources("/nonexistent/refontis", table));
}

}  // namespace
}  // namespace refontis::platform
