// The updaters' data as they carry it: the configuration and the patches in one solid LZMA
// payload resource (the default), or each as a resource of its own (--store).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "make_updater/pe_rewrite.h"

namespace refontis::tools {

struct PayloadSummary {
  bool packed = false;
  size_t resourceBytes = 0;  // the PAYLOAD resource: header and stream
  size_t decodedBytes = 0;   // what it decodes to: table of contents, configuration, patches
};

// Replaces the configuration and patch resources among `data` by one PAYLOAD resource. False
// with `problem` set when they cannot be packed.
bool PackPayload(std::vector<DataResource>* data, PayloadSummary* summary, std::string* problem);

// The summary's line for the maker: sizes and ratio.
std::string PayloadSummaryText(const PayloadSummary& summary);

}  // namespace refontis::tools
