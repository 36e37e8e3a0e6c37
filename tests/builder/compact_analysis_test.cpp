// The compact analysis on generated table pairs: the area, decoded as the updater decodes it
// and applied by the updater's own apply, gives the new table exactly, and stays within the
// size that the format's block costs allow for each kind of change (worked out by hand).
#include "patch/compact/compact_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>

#include "otf/open_type_manager.h"
#include "otf/tag_object.h"
#include "patch/sabun_data.h"
#include "patch/update_info_ctrl.h"
#include "support/fake_platform.h"
#include "support/font_builder.h"
#include "support/patch_builder.h"

namespace refontis {
namespace {

using test::Bytes;
using Random = std::mt19937;

// Fills n bytes with values below `alphabet`, each the generator's output modulo it. An alphabet
// of 2 or 5 fills the data with short repeats, which give the analysis many false starting
// matches. The generator advances once per byte, so the same seed and sizes give the same bytes.
Bytes RandomBytes(Random& r, size_t n, int alphabet = 256) {
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(r() % static_cast<unsigned>(alphabet));
  return b;
}

// Joins the parts in the order given; an empty list gives an empty buffer.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Copies the half-open range [from, to); callers keep from <= to <= b.size(), e.g. Slice(o, 4300,
// 10000) takes the 5700 bytes after a deleted run.
Bytes Slice(const Bytes& b, size_t from, size_t to) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
               b.begin() + static_cast<std::ptrdiff_t>(to));
}

// A table at the start of a file whose other bytes follow it.
std::unique_ptr<CTagObject> TableIn(const Bytes& file, size_t length) {
  // Both tag fields get the four characters "CFF ", so every pair here is analysed as a CFF table.
  // The span covers the whole file, filler included, and only `length` marks where the table ends.
  auto t = std::make_unique<CTagObject>();
  std::copy_n("CFF ", 4, t->tag.begin());
  std::copy_n("CFF ", 4, t->tagText);
  t->length = static_cast<uint32_t>(length);
  t->data = std::span<const uint8_t>(file);
  return t;
}

// Outcome of one round trip: the size of the encoded area, and the reason the new table did not
// come back, if it did not.
struct RoundTrip {
  size_t areaSize = 0;
  std::string failure;  // empty when the new table came back exactly
};

// Analyses old -> new, decodes the encoded area like a loaded patch, applies it to the old
// table and compares. The files carry foreign bytes after each table, which no block may need.
RoundTrip Check(const Bytes& oldTable, const Bytes& newTable) {
  // Thirteen filler bytes, of a different value in each file, follow each table. A block that
  // reached past either table's length would carry 0xEE or 0xDD into the rebuilt table, and the
  // comparison below would catch it.
  const Bytes oldFile = Cat({oldTable, Bytes(13, 0xEE)});
  const Bytes newFile = Cat({newTable, Bytes(13, 0xDD)});
  const auto o = TableIn(oldFile, oldTable.size());
  const auto n = TableIn(newFile, newTable.size());
  CSabunTagObject built;
  RoundTrip result;
  // A refused analysis counts as a failure like any other, and no area size is recorded.
  if (!compact::AnalyseCompact(built, *o, *n, AnalysisProgress{})) {
    result.failure = "analysis refused";
    return result;
  }
  result.areaSize = built.encodedDifference.size();

  // The area is read back from its bytes alone into a fresh object. Nothing of `built` except the
  // encoded area reaches the apply.
  CSabunTagObject decoded;
  if (!decoded.ReadDifference(built.encodedDifference, 0)) {
    result.failure = "area does not decode";
    return result;
  }
  // The area read back does not give the new table's length, so it is set here, as a patch record
  // would give it.
  decoded.length = static_cast<uint32_t>(newTable.size());
  // The copy blocks' new offsets must rise without overlap. Each block must hold at least one byte
  // and lie inside both tables. Sums are taken in 64 bits so a large offset cannot wrap. For
  // example, a copy ending at new offset 150 followed by one starting at 140 is reported. The loop
  // keeps going after a fault, so a later fault replaces the message.
  const int64_t ln = static_cast<int64_t>(newTable.size());
  int64_t end = 0;
  for (const auto& c : decoded.copyBlocks) {
    if (c->newOffset < end || c->length <= 0 || int64_t{c->newOffset} + c->length > ln ||
        int64_t{c->oldOffset} + c->length > static_cast<int64_t>(oldTable.size())) {
      result.failure = "copy block out of order or outside the tables";
    }
    end = int64_t{c->newOffset} + c->length;
  }
  // The literal blocks are checked as a sequence of their own, because literals may lie over
  // copies; only the new table bounds them.
  end = 0;
  for (const auto& l : decoded.literalBlocks) {
    if (l->newOffset < end || l->length <= 0 || int64_t{l->newOffset} + l->length > ln) {
      result.failure = "literal block out of order, empty or outside the table";
    }
    end = int64_t{l->newOffset} + l->length;
  }
  // The apply runs on a new table object over the old file, not on the one the analysis read.
  const auto target = TableIn(oldFile, oldTable.size());
  if (!target->ApplySabun(decoded)) {
    result.failure = "apply refuses the area";
    return result;
  }
  // Only the first newTable.size() bytes of the output are compared here; the bytes after them, up
  // to paddedLength, are checked next.
  const Bytes rebuilt(target->newData.begin(),
                      target->newData.begin() + static_cast<std::ptrdiff_t>(newTable.size()));
  if (rebuilt != newTable) result.failure = "rebuilt table differs";
  // The padding counts in the table checksum: it must stay zero as in the new font.
  for (size_t k = newTable.size(); k < target->paddedLength; ++k) {
    if (target->newData[k] != 0) result.failure = "a block wrote into the padding";
  }
  return result;
}

// One generated change: `make` builds the old and new tables from the seeded generator. Each
// `largestArea` bound adds 8 bytes for the copy and literal counts, 12 per copy block, and 8 plus
// its bytes per literal block. For twenty sparse changes that is 8 + 12 + 20 * 9 = 200.
struct Case {
  const char* name;
  std::function<std::pair<Bytes, Bytes>(Random&)> make;
  size_t largestArea;  // what the format's costs allow for this change
};

// An hmtx-like array of 4-byte records.
Bytes Records(Random& r, size_t count) { return RandomBytes(r, 4 * count); }

const Case kCases[] = {
    {"identical tables: one copy",
     [](Random& r) {
       Bytes b = RandomBytes(r, 10000);
       return std::pair{b, b};
     },
     8 + 12},
    {"twenty sparse byte changes: one copy, literals over it",
     [](Random& r) {
       Bytes o = RandomBytes(r, 10000), n = o;
       // k runs from 1 to 20, so the flipped bytes sit at 450, 900, ..., 9000, each its own
       // one-byte literal over the single copy.
       for (size_t k = 1; k <= 20; ++k) n[k * 450] ^= 0x5A;
       return std::pair{o, n};
     },
     8 + 12 + 20 * (8 + 1)},
    {"every 50th record's advance changed (hmtx): literals over one copy",
     [](Random& r) {
       Bytes o = Records(r, 2000), n = o;
       // Stepping by 50 over 2000 records changes 40 of them. Only byte 1 of each record flips its
       // low bit, so each change is a one-byte literal: 8 + 12 + 360 = 380.
       for (size_t k = 0; k < 2000; k += 50) n[4 * k + 1] ^= 0x01;
       return std::pair{o, n};
     },
     8 + 12 + 40 * (8 + 1)},
    {"fifty bytes inserted",
     [](Random& r) {
       Bytes o = RandomBytes(r, 10000);
       // The 50 random bytes at offset 5000 split the old table into two copies around one 50-byte
       // literal: 8 + 24 + 8 + 50 = 90.
       return std::pair{o, Cat({Slice(o, 0, 5000), RandomBytes(r, 50), Slice(o, 5000, 10000)})};
     },
     8 + 2 * 12 + 8 + 50},
    {"three hundred bytes deleted",
     [](Random& r) {
       Bytes o = RandomBytes(r, 10000);
       // Bytes 4000 to 4299 are dropped, which leaves two copies and no new bytes: 8 + 24 = 32.
       return std::pair{o, Cat({Slice(o, 0, 4000), Slice(o, 4300, 10000)})};
     },
     8 + 2 * 12},
    {"four blocks moved around",
     [](Random& r) {
       Bytes o = RandomBytes(r, 10000);
       // Four 2500-byte quarters in a new order need one copy each and no literal: 8 + 48 = 56.
       return std::pair{o, Cat({Slice(o, 7500, 10000), Slice(o, 2500, 5000), Slice(o, 0, 2500),
                                Slice(o, 5000, 7500)})};
     },
     8 + 4 * 12},
    {"thirty charstrings one byte longer (every later one shifts)",
     [](Random& r) {
       // In each of the first 30 parts of 600 bytes, byte 300 is replaced by two bytes, so part k
       // starts k bytes later than in the old table. There are 31 copies: the head of the first
       // part, the stretch between each pair of changes, and the last stretch together with the
       // untouched final 2000 bytes. The 30 literals hold two bytes each: 8 + 372 + 300 = 680.
       Bytes o = RandomBytes(r, 20000), n;
       for (size_t k = 0; k < 30; ++k) {
         const Bytes part = Slice(o, k * 600, (k + 1) * 600);
         n.insert(n.end(), part.begin(), part.begin() + 300);
         n.push_back(0x1C);  // the operand's new, longer encoding
         n.push_back(static_cast<uint8_t>(r()));
         n.insert(n.end(), part.begin() + 301, part.end());
       }
       n.insert(n.end(), o.begin() + 18000, o.end());
       return std::pair{o, n};
     },
     8 + 31 * 12 + 30 * (8 + 2)},
    {"a zero run laid over the middle: left uncovered",
     [](Random& r) {
       Bytes o = RandomBytes(r, 10000), n = o;
       // The bound allows only the two copies on either side, so the 3000 zeros must come from no
       // block at all: bytes that no block covers are expected to stay zero.
       std::fill(n.begin() + 2000, n.begin() + 5000, 0);
       return std::pair{o, n};
     },
     8 + 2 * 12},
    {"a new table of zeros: no block at all",
     [](Random& r) {
       // An all-zero new table fits in the bare 8 bytes of counts, with no copy and no literal.
       return std::pair{RandomBytes(r, 3000), Bytes(5000, 0)};
     },
     8},
    {"new data with zero runs inside: literals around them",
     [](Random& r) {
       // Only the two 100-byte random runs need literals; the 400-byte zero run and the trailing
       // 7-byte zero run stay uncovered: 8 + 2 * 108 = 224.
       return std::pair{RandomBytes(r, 500), Cat({RandomBytes(r, 100), Bytes(400, 0),
                                                  RandomBytes(r, 100), Bytes(7, 0)})};
     },
     8 + 2 * (8 + 100)},
    {"table grows at the end",
     [](Random& r) {
       Bytes o = RandomBytes(r, 3000);
       return std::pair{o, Cat({o, RandomBytes(r, 2000)})};
     },
     8 + 12 + 8 + 2000},
    {"table shrinks to its first part",
     [](Random& r) {
       // 1001 bytes is not a multiple of four, so this case also exercises the padding check.
       Bytes o = RandomBytes(r, 3000);
       return std::pair{o, Slice(o, 0, 1001)};
     },
     8 + 12},
    {"unrelated tables: one literal",
     [](Random& r) {
       // Random tables of 2000 and 2001 bytes share no useful run, so the bound is one literal
       // holding the whole new table.
       return std::pair{RandomBytes(r, 2000), RandomBytes(r, 2001)};
     },
     8 + 8 + 2001},
    {"tiny tables",
     [](Random& r) {
       return std::pair{RandomBytes(r, 5), RandomBytes(r, 3)};
     },
     8 + 8 + 3},
    {"one-byte new table",
     [](Random&) {
       // The byte 7 does not occur in the old table, so the new table is a single one-byte
       // literal: 8 + 9.
       return std::pair{Bytes{1, 2, 3}, Bytes{7}};
     },
     8 + 9},
    {"empty old table",
     [](Random& r) {
       return std::pair{Bytes{}, RandomBytes(r, 100)};
     },
     8 + 8 + 100},
    {"empty new table",
     [](Random& r) {
       return std::pair{RandomBytes(r, 100), Bytes{}};
     },
     8},
    {"both empty",
     [](Random&) {
       return std::pair{Bytes{}, Bytes{}};
     },
     8},
};

// gtest prints a parameter through this overload, so failures show the case's name rather than the
// raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class CompactCases : public testing::TestWithParam<Case> {};

TEST_P(CompactCases, RebuildsExactlyWithinTheFormatsCost) {
  // A fixed seed gives each case the same tables on every run.
  Random random(20261211);
  const auto [oldTable, newTable] = GetParam().make(random);
  const RoundTrip result = Check(oldTable, newTable);
  EXPECT_EQ(result.failure, "");
  EXPECT_LE(result.areaSize, GetParam().largestArea);
}

// Each test name keeps the alphanumeric characters of the case name up to its first colon, e.g.
// "identical tables: one copy" becomes "identicaltables". gtest names allow only such characters,
// and the names must stay distinct after the cut.
INSTANTIATE_TEST_SUITE_P(Changes, CompactCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != 0 && *c != ':'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

// A new table made from the old by a random sequence of edits over a small alphabet (many
// short, misleading matches), zero fills and moved ranges.
Bytes Edited(Random& r, const Bytes& old) {
  // Applies up to eleven random edits to a copy of the old table. Each edit picks a start in [0,
  // size] and a span of 1 to 300 bytes clamped to the end, so an edit at the very end may append
  // or touch nothing.
  Bytes b = old;
  const int edits = static_cast<int>(r() % 12);
  for (int e = 0; e < edits; ++e) {
    const size_t at = b.empty() ? 0 : r() % (b.size() + 1);
    const size_t span = 1 + r() % 300;
    const size_t end = std::min(b.size(), at + span);
    switch (r() % 6) {
      case 0: {
        // Inserted bytes use an alphabet of 4, so they often resemble other parts of the table.
        const Bytes ins = RandomBytes(r, span, 4);
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), ins.begin(), ins.end());
        break;
      }
      case 1:
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(at),
                b.begin() + static_cast<std::ptrdiff_t>(end));
        break;
      case 2:
        // Overwrites scattered bytes, stepping 1 to 40 bytes at a time through the span.
        for (size_t k = at; k < end; k += 1 + r() % 40) b[k] = static_cast<uint8_t>(r());
        break;
      case 3:
        std::fill(b.begin() + static_cast<std::ptrdiff_t>(at),
                  b.begin() + static_cast<std::ptrdiff_t>(end), 0);
        break;
      // Cuts the range out and puts it back at a random point of the shortened buffer, which may
      // be its old place.
      case 4: {
        const Bytes moved = Slice(b, at, end);
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(at),
                b.begin() + static_cast<std::ptrdiff_t>(end));
        const size_t to = b.empty() ? 0 : r() % (b.size() + 1);
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(to), moved.begin(), moved.end());
        break;
      }
      default:
        // Drops 0 to 8 bytes from the end, but only from a buffer longer than 8 bytes.
        if (b.size() > 8) b.resize(b.size() - r() % 9);
    }
  }
  return b;
}

TEST(CompactAnalysisTest, RandomEditSequencesRebuildExactly) {
  // The 300 rounds cycle through alphabets of 2, 5 and 256 symbols. Old tables run from 0 to 3999
  // bytes, so empty and tiny tables also occur.
  Random random(4242);
  for (int round = 0; round < 300; ++round) {
    const int alphabet = round % 3 == 0 ? 2 : round % 3 == 1 ? 5 : 256;
    const Bytes old = RandomBytes(random, random() % 4000, alphabet);
    const Bytes now = Edited(random, old);
    const RoundTrip result = Check(old, now);
    ASSERT_EQ(result.failure, "") << "round " << round;
    // Never worse than carrying the whole table as one literal.
    ASSERT_LE(result.areaSize, 8 + 8 + now.size()) << "round " << round;
  }
}

// The builder with the compact analysis keeps its own rules: an unchanged table and a changed
// one with flag 0 get no difference area; only the changed, selected table is analysed, and
// the patch rebuilds the old font into the new one through the updater's rebuild.
TEST(CompactAnalysisTest, BuilderKeepsItsTableRulesAndThePatchRebuilds) {
  // The fonts differ table by table: CFF gets three bytes inserted at 3000 and a flipped byte at
  // 100, GSUB grows by four bytes but carries flag 0, cmap is the same in both fonts, and head
  // differs by its revision.
  Random random(7);
  const Bytes oldCff = RandomBytes(random, 6000);
  Bytes newCff = oldCff;
  newCff.insert(newCff.begin() + 3000, {0x1C, 0x03, 0xE8});
  newCff[100] ^= 0xFF;
  const Bytes gsub = RandomBytes(random, 400);
  const Bytes cmap = RandomBytes(random, 300);
  const auto names = test::TypicalNameRecords("Compact Full Name", "Licence", "Licence");
  auto font = [&](const Bytes& cff, const Bytes& gsubTable, uint32_t revision) {
    return test::BuildFont({{"CFF ", cff},
                            {"GSUB", gsubTable},
                            {"cmap", cmap},
                            {"head", test::BuildHeadTable(revision)},
                            {"name", test::BuildNameTable(names)}});
  };
  // Changed, but kept old by flag 0 (the old one fits the longer new one's place).
  Bytes longerGsub = gsub;
  longerGsub.insert(longerGsub.end(), {1, 2, 3, 4});
  const Bytes oldFont = font(oldCff, gsub, 0x10000);
  const Bytes newFont = font(newCff, longerGsub, 0x10042);

  test::FakePlatform platform;
  platform.files["/old.otf"] = oldFont;
  platform.files["/new.otf"] = newFont;
  CUpdateInfoCtrl::Reset();
  CUpdateInfoCtrl& settings = CUpdateInfoCtrl::Instance();
  // The settings tags drop the trailing space of "CFF ", as the builder's lookup allows.
  for (const char* tag : {"CFF", "cmap", "head", "name"}) settings.AddEntry(tag, 1);
  settings.AddEntry("GSUB", 0);

  CMakeSabunData builder(platform);
  // The builder's table analysis is replaced by the compact one, so the CFF area checked below
  // comes from AnalyseCompact.
  builder.tableAnalysis = compact::AnalyseCompact;
  ASSERT_TRUE(builder.LoadFonts("/old.otf", "/new.otf", nullptr, nullptr));
  // The progress callback ignores its arguments and returns 0.
  ASSERT_TRUE(builder.MakeSabun(
      "/out.pa", [](int, int, const char*, OwnerWindow) { return 0; }, nullptr, 1, 0));
  EXPECT_TRUE(builder.FindRecordByTag("CFF ")->hasDifference);
  EXPECT_FALSE(builder.FindRecordByTag("GSUB")->hasDifference);
  EXPECT_FALSE(builder.FindRecordByTag("cmap")->hasDifference);
  // One copy with the changed byte laid over it, one after the insertion, the inserted bytes.
  EXPECT_LE(builder.FindRecordByTag("CFF ")->encodedDifference.size(), 8u + 24 + 9 + 11);

  COpenTypeManager rebuilt(platform);
  // The rebuild needs the old font's name-ID-13 strings; the || stops reading once one directory
  // record yields them.
  ASSERT_EQ(rebuilt.LoadFont("/old.otf", nullptr, nullptr, 1, 0), 0);
  bool names13 = false;
  for (size_t i = 0; i < rebuilt.header.numTables; ++i) {
    names13 = names13 || rebuilt.ReadName13(rebuilt.DirectoryRecord(i), &rebuilt.macName13,
                                            &rebuilt.winName13);
  }
  ASSERT_TRUE(names13);
  ASSERT_EQ(
      rebuilt.BuildNewFontFromFile("/old.otf", "/out.pa", "/rebuilt.otf", nullptr, nullptr, 1, 0),
      0);
  const Bytes& image = platform.files.at("/rebuilt.otf");
  const auto directory = test::ReadDirectory(image);
  std::set<std::string> compared;
  // Only CFF, GSUB and cmap are compared. GSUB must come back as the old table because flag 0
  // keeps it. The set at the end checks that all three were found in the rebuilt directory.
  for (const auto& entry : directory) {
    const Bytes table = Slice(image, entry.offset, entry.offset + entry.length);
    if (entry.tag == "CFF ") {
      EXPECT_EQ(table, newCff);
    } else if (entry.tag == "GSUB") {
      EXPECT_EQ(table, gsub);
    } else if (entry.tag == "cmap") {
      EXPECT_EQ(table, cmap);
    } else {
      continue;
    }
    compared.insert(entry.tag);
  }
  EXPECT_EQ(compared, (std::set<std::string>{"CFF ", "GSUB", "cmap"}));
}

}  // namespace
}  // namespace refontis
