// The compressed payload: what the writer packs the reader gives back byte for byte, and every
// damaged payload is refused with its cause before anything reads its bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "payload/crc32.h"
#include "payload/payload_format.h"
#include "payload/payload_reader.h"
#include "payload/payload_resources.h"
#include "payload/payload_writer.h"
#include "platform/resource_table.h"

namespace refontis::payload {
namespace {

using Bytes = std::vector<uint8_t>;

// Patch-like data: a repeated structure with a few differences, so that LZMA has matches.
Bytes Sample(int seed, size_t size) {
  // Every seventh byte comes from a running hash whose step also mixes in i/64. The rest follow
  // (i*31)&0xFF, which repeats every 256 bytes. The data so holds long matches yet differs by
  // seed.
  Bytes bytes(size);
  uint32_t state = 2166136261u ^ static_cast<uint32_t>(seed);
  for (size_t i = 0; i < size; ++i) {
    state = state * 16777619u + static_cast<uint32_t>(i / 64);
    bytes[i] = static_cast<uint8_t>(i % 7 == 0 ? state >> 24 : (i * 31) & 0xFF);
  }
  return bytes;
}

// Holds an entry's type, id and bytes so that the PayloadEntry values Views builds from it can
// refer to them. The owned vector must outlive each EncodePayload call that reads them.
struct Owned {
  std::string type;
  int id;
  Bytes bytes;
};

// Holds the INIFILE configuration, two FONT_PA patches of 5000 and 20000 bytes, and an empty
// FONT_PA 2002, so a zero-length entry is round-tripped too.
std::vector<Owned> SampleEntries() {
  const std::string ini = "[UPDATE_FONT]\r\nMAXNUM=3\r\n";
  return {{"INIFILE", 2000, Bytes(ini.begin(), ini.end())},
          {"FONT_PA", 2001, Sample(1, 5000)},
          {"FONT_PA", 2002, Bytes{}},
          {"FONT_PA", 2003, Sample(3, 20000)}};
}

std::vector<PayloadEntry> Views(const std::vector<Owned>& owned) {
  std::vector<PayloadEntry> views;
  for (const auto& o : owned) views.push_back({o.type, o.id, o.bytes});
  return views;
}

Bytes GoodPayload() {
  const auto owned = SampleEntries();
  EncodedPayload encoded = EncodePayload(Views(owned));
  // EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a function that returns a
  // value; a writer problem still fails the test.
  EXPECT_TRUE(encoded.problem.empty()) << encoded.problem;
  return encoded.resource;
}

// Big-endian, most significant byte first, the order GetU32 reads back; nothing checks that `at`
// leaves four bytes in range.
void PutU32(Bytes* bytes, size_t at, uint32_t value) {
  for (int k = 0; k < 4; ++k) (*bytes)[at + k] = static_cast<uint8_t>(value >> (24 - 8 * k));
}
uint32_t GetU32(const Bytes& bytes, size_t at) {
  return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
         (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}
// Header offsets of three big-endian 32-bit fields placed back to back: decoded size, compressed
// stream size and CRC-32.
constexpr size_t kDecodedSizeAt = 11, kStreamSizeAt = 15, kCrcAt = 19;

// The header of `decoded` packed as is, CRC and sizes right: for damaged tables of contents.
Bytes RawPayload(const Bytes& decoded) { return EncodeRawPayload(decoded); }

TEST(Crc32Test, GivesTheStandardCheckValue) {
  const std::string text = "123456789";
  EXPECT_EQ(Crc32(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())),
            0xCBF43926u);
  EXPECT_EQ(Crc32({}), 0u);
}

TEST(PayloadTest, DecodesToTheEntriesItWasWrittenFrom) {
  const auto owned = SampleEntries();
  const Bytes resource = GoodPayload();
  const DecodedPayload decoded = DecodePayload(resource);
  ASSERT_EQ(decoded.status, PayloadStatus::kDecoded) << PayloadStatusText(decoded.status);
  ASSERT_EQ(decoded.entries.size(), owned.size());
  for (size_t i = 0; i < owned.size(); ++i) {
    EXPECT_EQ(decoded.entries[i].type, owned[i].type);
    EXPECT_EQ(decoded.entries[i].id, owned[i].id);
    EXPECT_EQ(Bytes(decoded.entries[i].bytes.begin(), decoded.entries[i].bytes.end()),
              owned[i].bytes)
        << i;
  }
  // The decoded size read from the header must match the reader's, and the whole resource must be
  // under half of it.
  EXPECT_EQ(decoded.decodedSize, GetU32(resource, kDecodedSizeAt));
  EXPECT_LT(resource.size(), decoded.decodedSize / 2) << "the sample data compress well";
}

// `spoil` gets a copy of a good payload and returns the damaged bytes; `expected` is the status
// the reader must give for them.
struct Damage {
  const char* name;
  std::function<Bytes(Bytes)> spoil;
  PayloadStatus expected;
};

TEST(PayloadTest, RefusesEveryDamagedPayloadWithItsCause) {
  // Header cases change one field of a good payload. Table-of-contents cases ignore it and pack a
  // hand-built decoded body under a correct header, so only the contents are wrong. A record there
  // is a NUL-terminated type, a big-endian id and size, then the bytes, so 0,0,7,0xD1 is id 2001.
  const Damage damages[] = {
      {"a header cut short", [](Bytes b) { return Bytes(b.begin(), b.begin() + 12); },
       PayloadStatus::kTruncated},
      {"three bytes", [](Bytes b) { return Bytes(b.begin(), b.begin() + 3); },
       PayloadStatus::kTruncated},
      {"the stream's last byte missing",
       [](Bytes b) {
         b.pop_back();
         return b;
       },
       PayloadStatus::kTruncated},
      {"no magic",
       [](Bytes b) {
         b[0] = 'X';
         return b;
       },
       PayloadStatus::kNotAPayload},
      {"another format version",
       [](Bytes b) {
         // Offset 5 holds the format version; 2 is one the reader does not accept.
         b[5] = 2;
         return b;
       },
       PayloadStatus::kUnknownVersion},
      {"a decoded size over the bound",
       [](Bytes b) {
         PutU32(&b, kDecodedSizeAt, kMaxDecodedSize + 1);
         return b;
       },
       PayloadStatus::kOverBound},
      {"the largest decoded size a header can state",
       [](Bytes b) {
         PutU32(&b, kDecodedSizeAt, 0xFFFFFFFFu);
         return b;
       },
       PayloadStatus::kOverBound},
      {"a byte after the stream",
       [](Bytes b) {
         b.push_back(0);
         return b;
       },
       PayloadStatus::kTrailingBytes},
      {"a stream that ends before its stated size",
       [](Bytes b) {
         // The stated stream size grows by two and two zero bytes are added, so the lengths agree
         // again. The LZMA stream still ends where it did, and the reader reports the two bytes as
         // trailing.
         PutU32(&b, kStreamSizeAt, GetU32(b, kStreamSizeAt) + 2);
         b.push_back(0);
         b.push_back(0);
         return b;
       },
       PayloadStatus::kTrailingBytes},
      {"a decoded size one byte more than the stream holds",
       [](Bytes b) {
         // The header now asks for one byte more than the LZMA stream yields, so the output runs
         // out short of it.
         PutU32(&b, kDecodedSizeAt, GetU32(b, kDecodedSizeAt) + 1);
         return b;
       },
       PayloadStatus::kShorterThanStated},
      {"a decoded size one byte less than the stream holds",
       [](Bytes b) {
         PutU32(&b, kDecodedSizeAt, GetU32(b, kDecodedSizeAt) - 1);
         return b;
       },
       PayloadStatus::kLongerThanStated},
      {"LZMA properties out of range",
       [](Bytes b) {
         // Offset 6 is the LZMA properties byte, (pb*5+lp)*9+lc with pb and lp at most 4 and lc at
         // most 8. The largest valid value is therefore 224, and 9*5*5 = 225 is the first beyond
         // it.
         b[6] = 9 * 5 * 5;
         return b;
       },
       PayloadStatus::kUndecodable},
      {"another CRC-32",
       [](Bytes b) {
         // Flipping the low bit of the stored CRC leaves the stream decodable, so only the
         // checksum comparison can catch it.
         PutU32(&b, kCrcAt, GetU32(b, kCrcAt) ^ 1);
         return b;
       },
       PayloadStatus::kChecksumMismatch},
      {"a table of contents that counts more entries than it holds",
       [](Bytes) {
         // A count of 5, then four zero bytes: not even the first record's type and fields fit.
         return RawPayload({0, 0, 0, 5, 0, 0, 0, 0});
       },
       PayloadStatus::kBadContents},
      {"an entry of a type the payload does not carry",
       [](Bytes) {
         // Count 1, type PRODCODE, id 1, size 1, byte '1': well formed, but of a type the reader
         // refuses.
         return RawPayload(
             {0, 0, 0, 1, 'P', 'R', 'O', 'D', 'C', 'O', 'D', 'E', 0, 0, 0, 1, 0, 0, 0, 1, '1'});
       },
       PayloadStatus::kBadContents},
      {"an entry that runs past the end",
       [](Bytes) {
         // FONT_PA 2001 states a size of 2 where only 'x' follows.
         return RawPayload(
             {0, 0, 0, 1, 'F', 'O', 'N', 'T', '_', 'P', 'A', 0, 0, 0, 7, 0xD1, 0, 0, 0, 2, 'x'});
       },
       PayloadStatus::kBadContents},
      {"bytes after the last entry",
       [](Bytes) {
         // The same record with size 1, leaving 'y' over after it.
         return RawPayload({0, 0, 0, 1, 'F',  'O', 'N', 'T', '_', 'P', 'A',
                            0, 0, 0, 7, 0xD1, 0,   0,   0,   1,   'x', 'y'});
       },
       PayloadStatus::kBadContents},
      {"one type and id twice",
       [](Bytes) {
         // Count 2, then the same INIFILE 2000 record of size 0 twice.
         Bytes d = {0, 0, 0, 2};
         for (int k = 0; k < 2; ++k) {
           const Bytes record = {'I', 'N', 'I', 'F', 'I', 'L', 'E', 0, 0, 0, 7, 0xD0, 0, 0, 0, 0};
           d.insert(d.end(), record.begin(), record.end());
         }
         return RawPayload(d);
       },
       PayloadStatus::kBadContents},
      {"no table of contents", [](Bytes) { return RawPayload({}); }, PayloadStatus::kBadContents},
  };
  // The unspoiled payload must decode, so each refusal below comes from its damage alone.
  const Bytes good = GoodPayload();
  ASSERT_EQ(DecodePayload(good).status, PayloadStatus::kDecoded);
  for (const auto& damage : damages) {
    const DecodedPayload decoded = DecodePayload(damage.spoil(good));
    EXPECT_EQ(decoded.status, damage.expected)
        << damage.name << ": " << PayloadStatusText(decoded.status);
    // A refusal must leave nothing readable: no entries and no decoded buffer.
    EXPECT_TRUE(decoded.entries.empty()) << damage.name;
    EXPECT_FALSE(decoded.bytes) << damage.name << ": the refused bytes are not kept";
  }
}

TEST(PayloadTest, EveryFlippedBitOfTheStreamIsRefused) {
  const Bytes good = GoodPayload();
  // Only bytes after the header are flipped, one bit each, with the bit position cycling through
  // at%8. The LZMA decoder or the CRC check must refuse every one.
  for (size_t at = kHeaderSize; at < good.size(); ++at) {
    Bytes spoiled = good;
    spoiled[at] ^= static_cast<uint8_t>(1 << (at % 8));
    EXPECT_NE(DecodePayload(spoiled).status, PayloadStatus::kDecoded) << "byte " << at;
  }
}

TEST(PayloadTest, TheBoundIsCheckedBeforeAnythingIsAllocated) {
  const Bytes good = GoodPayload();
  // The caller's bound is inclusive: the exact decoded size passes and one less is refused.
  const uint32_t size = GetU32(good, kDecodedSizeAt);
  EXPECT_EQ(DecodePayload(good, size).status, PayloadStatus::kDecoded);
  EXPECT_EQ(DecodePayload(good, size - 1).status, PayloadStatus::kOverBound);
  // A bound above the format's own is the format's.
  Bytes huge = good;
  PutU32(&huge, kDecodedSizeAt, kMaxDecodedSize + 1);
  // A caller bound of 0xFFFFFFFF cannot lift the format's own kMaxDecodedSize, so a header one
  // past that is still refused.
  EXPECT_EQ(DecodePayload(huge, 0xFFFFFFFFu).status, PayloadStatus::kOverBound);
}

TEST(PayloadTest, TheWriterRefusesWhatThePayloadCannotCarry) {
  const Bytes some = {1, 2, 3};
  // Three entry lists the writer must refuse, each with a non-empty problem: a type not carried,
  // one type and id twice, and id 70000.
  EXPECT_FALSE(EncodePayload({{"PRODCODE", 1, some}}).problem.empty());
  EXPECT_FALSE(EncodePayload({{"FONT_PA", 2001, some}, {"FONT_PA", 2001, some}}).problem.empty());
  EXPECT_FALSE(EncodePayload({{"FONT_PA", 70000, some}}).problem.empty());
}

// `raw` reads this fixture's `module` table and is passed to `served` on every call. Resources
// added to `module` inside a test are therefore seen.
class PayloadResourcesTest : public testing::Test {
 protected:
  std::optional<std::span<const uint8_t>> Find(std::string_view type, int id) {
    return served.Find(type, id, raw);
  }
  platform::ResourceTable module;
  PayloadResources::RawLookup raw = [this](std::string_view type, int id) {
    return module.Find(type, id);
  };
  PayloadResources served;
};

TEST_F(PayloadResourcesTest, ServesTheCarriedTypesFromThePayloadAndTheRestFromTheModule) {
  // PAYLOAD 1 holds the packed samples; PRODCODE is not a carried type, so it is served straight
  // from the module.
  module.AddCopy("PAYLOAD", 1, GoodPayload());
  module.AddCopy("PRODCODE", 1, Bytes{'1', '2', '3', '4', '5'});
  module.AddCopy("FONT_PA", 2009, Bytes{9});  // beside a payload, a raw patch is not served
  const auto owned = SampleEntries();
  for (const auto& o : owned) {
    // Even the empty FONT_PA 2002 must be found, as a present empty span rather than nothing.
    const auto found = Find(o.type, o.id);
    ASSERT_TRUE(found) << o.type << " " << o.id;
    EXPECT_EQ(Bytes(found->begin(), found->end()), o.bytes);
  }
  // 2009 exists only in the module and 2004 nowhere; with a payload present, carried types are
  // looked up in it alone.
  EXPECT_FALSE(Find("FONT_PA", 2009));
  EXPECT_FALSE(Find("FONT_PA", 2004));
  ASSERT_TRUE(Find("PRODCODE", 1));
  EXPECT_EQ(Find("PRODCODE", 1)->size(), 5u);
  EXPECT_EQ(served.Problem(raw), "");
  EXPECT_EQ(served.DecodedSize(), GetU32(GoodPayload(), kDecodedSizeAt));
}

TEST_F(PayloadResourcesTest, ARefusedPayloadServesNoConfigurationOrPatchAndNamesItsCause) {
  Bytes damaged = GoodPayload();
  // Dropping the last byte leaves the payload truncated.
  damaged.pop_back();
  module.AddCopy("PAYLOAD", 1, damaged);
  module.AddCopy("INIFILE", 2000, Bytes{'x'});
  // The module's own INIFILE is not served either: a refused payload leaves the carried types with
  // no fallback.
  EXPECT_FALSE(Find("INIFILE", 2000));
  EXPECT_FALSE(Find("FONT_PA", 2001));
  EXPECT_EQ(served.Problem(raw), PayloadStatusText(PayloadStatus::kTruncated));
}

TEST_F(PayloadResourcesTest, AProgramWithoutPayloadServesItsOwnResources) {
  // Without a PAYLOAD resource the carried types come from the module as they stand.
  module.AddCopy("INIFILE", 2000, Bytes{'x'});
  module.AddCopy("FONT_PA", 2001, Bytes{'y', 'z'});
  ASSERT_TRUE(Find("INIFILE", 2000));
  ASSERT_TRUE(Find("FONT_PA", 2001));
  EXPECT_EQ(Find("FONT_PA", 2001)->size(), 2u);
  EXPECT_EQ(served.Problem(raw), "");
}

}  // namespace
}  // namespace refontis::payload
