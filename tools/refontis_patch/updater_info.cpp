// Lists an updater's data resources; a compressed payload is decoded as the program decodes it
// and its entries are listed in its place.
#include "updater_info.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "cli_support.h"
#include "json_writer.h"
#include "make_updater/pe_rewrite.h"
#include "patch/sabun_data.h"
#include "payload/payload_reader.h"
#include "platform/appended_resources.h"

namespace refontis::tools {
namespace {

// The trailer sits in the last kAppendedTrailerSize bytes and gives the offset and size of the
// appended records. A file too short to hold a trailer, a trailer that does not parse, or records
// that do not parse all mean that there is no updater data. Record ids are narrowed to 16 bits to
// fit DataResource.
std::optional<std::vector<DataResource>> AppendedData(std::span<const uint8_t> file) {
  if (file.size() < platform::kAppendedTrailerSize) return std::nullopt;
  const auto trailer =
      platform::ReadAppendedTrailer(file.last(platform::kAppendedTrailerSize), file.size());
  if (!trailer) return std::nullopt;
  const auto records = platform::ParseAppendedPayload(
      file.subspan(static_cast<size_t>(trailer->offset), static_cast<size_t>(trailer->size)));
  if (!records) return std::nullopt;
  std::vector<DataResource> data;
  for (const auto& r : *records) data.push_back({r.type, static_cast<uint16_t>(r.id), r.bytes});
  return data;
}

bool IsElf(std::span<const uint8_t> file) {
  // The magic is split into two literals because "\x7FELF" would be read as one hex escape \x7FE
  // rather than 0x7F followed by "ELF".
  return file.size() >= 4 && std::memcmp(file.data(),
                                         "\x7F"
                                         "ELF",
                                         4) == 0;
}

// One printed row: either a resource stored raw in the program, or an entry that came out of the
// decoded payload (inPayload). For payload entries, bytes points into the decoded data, which
// stays alive in `decoded` until the rows are printed.
struct Listed {
  std::string type;
  int id = 0;
  std::span<const uint8_t> bytes;
  bool inPayload = false;
};

}  // namespace

// Only the format is checked; whether the program really carries data is found out by UpdaterInfo.
bool LooksLikeUpdater(std::span<const uint8_t> file) { return LooksLikePe(file) || IsElf(file); }

int UpdaterInfo(const std::string& path, std::span<const uint8_t> file, bool json) {
  const bool windows = LooksLikePe(file);
  const auto data = windows ? ReadDataResources(file) : AppendedData(file);
  if (!data) {
    std::fprintf(stderr, "refontis-patch info: %s is a program without readable updater data\n",
                 path.c_str());
    return 1;
  }
  std::vector<Listed> listed;
  std::optional<payload::DecodedPayload> decoded;
  size_t payloadBytes = 0;
  for (const auto& resource : *data) {
    // Resources that are not the payload are listed as they are. The payload resource itself is
    // never listed; its decoded entries take its place, so the listing shows what the program will
    // actually find.
    if (resource.type != payload::kPayloadResourceType) {
      listed.push_back({resource.type, resource.id, resource.bytes, false});
      continue;
    }
    payloadBytes = resource.bytes.size();
    decoded = payload::DecodePayload(resource.bytes);
    // A payload that fails to decode ends the listing with status 1 and the decoder's reason, and
    // nothing is printed to stdout.
    if (decoded->status != payload::PayloadStatus::kDecoded) {
      std::fprintf(stderr, "refontis-patch info: %s: %s\n", path.c_str(),
                   payload::PayloadStatusText(decoded->status));
      return 1;
    }
    for (const auto& entry : decoded->entries) {
      listed.push_back({entry.type, entry.id, entry.bytes, true});
    }
  }
  JsonWriter w;
  if (json) {
    w.BeginObject();
    w.Key("program");
    w.Value(std::string_view(windows ? "windows" : "linux"));
    w.Key("size");
    w.Value(static_cast<int64_t>(file.size()));
    w.Key("payloadSize");
    w.Value(static_cast<int64_t>(payloadBytes));
    w.Key("payloadDecodedSize");
    // Without a payload, both payload sizes are reported as 0.
    w.Value(static_cast<int64_t>(decoded ? decoded->decodedSize : 0));
    w.Key("resources");
    w.BeginArray();
  } else {
    std::printf("%s: %s updater, %zu bytes\n", path.c_str(), windows ? "Windows" : "Linux",
                file.size());
    if (decoded) {
      // The ratio is the compressed size over the decoded size: 300 bytes decoding to 1200 prints
      // 0.250. A decoded size of 0 prints 0.0 instead of dividing by zero.
      std::printf("  payload PAYLOAD 1: %zu bytes, decoded %u bytes (ratio %.3f)\n", payloadBytes,
                  decoded->decodedSize,
                  decoded->decodedSize == 0 ? 0.0
                                            : static_cast<double>(payloadBytes) /
                                                  static_cast<double>(decoded->decodedSize));
    } else {
      std::printf("  no compressed payload: every resource raw\n");
    }
  }
  for (const auto& entry : listed) {
    PatchFontName name{};
    uint32_t revision = 0;
    // Only patch-type entries whose header reads correctly get a font name and revision. For any
    // other entry, name stays all zeros and the font text is empty.
    const bool patch =
        entry.type == kPatchResourceType && ReadPatchHeader(entry.bytes, &name, &revision);
    // strnlen stops at the field's size, so a name that fills the whole field without a
    // terminating zero is still read within its bounds.
    const std::string font(reinterpret_cast<const char*>(name.data()),
                           strnlen(reinterpret_cast<const char*>(name.data()), name.size()));
    if (json) {
      w.BeginObject();
      w.Key("type");
      w.Value(entry.type);
      w.Key("id");
      w.Value(int64_t{entry.id});
      w.Key("size");
      w.Value(static_cast<int64_t>(entry.bytes.size()));
      w.Key("inPayload");
      w.Value(entry.inPayload);
      if (patch) {
        w.Key("fontName");
        w.Value(font);
        w.Key("fontRevision");
        w.Value(int64_t{revision});
      }
      w.EndObject();
    } else {
      std::printf("  %-8s %5d %9zu bytes %-10s%s\n", entry.type.c_str(), entry.id,
                  entry.bytes.size(), entry.inPayload ? "(payload)" : "(raw)",
                  patch ? ("  " + font + " revision " + RevisionText(revision)).c_str() : "");
    }
  }
  if (json) {
    w.EndArray();
    w.EndObject();
    std::printf("%s\n", w.Text().c_str());
  }
  return 0;
}

}  // namespace refontis::tools
