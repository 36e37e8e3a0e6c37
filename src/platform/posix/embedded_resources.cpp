// The POSIX program carries its configuration and patches appended to its own file (written
// there by refontis-patch make-updater), so one prebuilt program serves every maker.
#include "platform/embedded_resources.h"

#include "platform/posix/appended_lookup.h"

namespace refontis {

void RegisterEmbeddedResources(platform::ResourceTable& table) {
  platform::LoadAppendedResources("/proc/self/exe", table);
}

}  // namespace refontis
