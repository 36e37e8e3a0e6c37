// The whole update job on the model machine.
#include "win32_model/update_job_world.h"

#include "otf/open_type_manager.h"
#include "platform/win32/handle_ops.h"
#include "platform/win32/wide_text.h"
#include "search/product_patches.h"

namespace refontis::test::win32_model {
namespace {

// Reads, deletions and existence checks share everything, so they neither refuse other holders nor
// get refused by them. Writes open with no sharing at all.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Reads a model file through ModelFileCalls and owns the handle until it is destroyed.
class ModelReadable : public platform::ReadableFile {
 public:
  explicit ModelReadable(platform::CallsHandle h) : h_(std::move(h)) {}
  int64_t Length() override {
    LARGE_INTEGER size{};
    // Returns -1 when the size query fails.
    return ModelFileCalls().getFileSizeEx(h_.get(), &size) ? size.QuadPart : -1;
  }
  int64_t Read(std::span<uint8_t> dst) override {
    DWORD got = 0;
    // Returns the count read, 0 at end of file as ReadFile reports it, or -1 on failure.
    if (!ModelFileCalls().readFile(h_.get(), dst.data(), static_cast<DWORD>(dst.size()), &got,
                                   nullptr)) {
      return -1;
    }
    return got;
  }

 private:
  platform::CallsHandle h_;
};

class ModelWritable : public platform::WritableFile {
 public:
  explicit ModelWritable(platform::CallsHandle h) : h_(std::move(h)) {}
  bool Write(std::span<const uint8_t> bytes) override {
    return platform::WriteAll(ModelFileCalls(), h_.get(), bytes);
  }
  bool Sync() override { return ModelFileCalls().flushFileBuffers(h_.get()) != 0; }
  // Releases the handle at once and always reports success.
  bool Close() override {
    h_.Reset();
    return true;
  }

 private:
  platform::CallsHandle h_;
};

// A path opened as Win32Platform opens one: by CreateFileW, every link followed.
platform::CallsHandle OpenByPath(const std::string& path, DWORD access, DWORD share,
                                 DWORD disposition) {
  // A path that cannot be converted yields an empty handle, which callers see as not valid.
  const auto wide = platform::WidePathForCalls(path);
  if (!wide) return {};
  const auto& calls = ModelFileCalls();
  // Whatever createFileW returns is wrapped, an invalid handle included; callers check valid().
  return platform::CallsHandle(calls,
                               calls.createFileW(wide->c_str(), access, share, nullptr, disposition,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr));
}

// `owner` carries a pointer to the std::function that RunWholeJob passed. An empty function means
// continue (0); otherwise its result for `current` is returned, and a non-zero result asks for a
// stop. The other arguments are ignored.
int Report(int, int current, const char*, const char*, OwnerWindow owner) {
  const auto* atReport = static_cast<const std::function<int(int)>*>(owner);
  return *atReport ? (*atReport)(current) : 0;
}

}  // namespace

ModelPlatform::ModelPlatform() {
  // A fixed path style, clock and random sequence, so every run of the job sees the same values.
  style = platform::PathStyle::kWindowsCp932;
  now = 1700000000;
  randomValues = {17, 42, 99, 3, 250};
}

std::unique_ptr<platform::ReadableFile> ModelPlatform::OpenForRead(const std::string& path,
                                                                   platform::ShareMode mode) {
  // Each override below keeps the fake platform's behaviour until onModel is set, and goes to the
  // model after that.
  if (!onModel) return FakePlatform::OpenForRead(path, mode);
  auto h = OpenByPath(path, GENERIC_READ, kShareAll, OPEN_EXISTING);
  if (!h.valid()) return nullptr;
  return std::make_unique<ModelReadable>(std::move(h));
}

std::unique_ptr<platform::WritableFile> ModelPlatform::CreateForWrite(const std::string& path,
                                                                      platform::CreateMode mode) {
  if (!onModel) return FakePlatform::CreateForWrite(path, mode);
  // No sharing: while the job writes, any other open of the file is refused. kCreateNew fails on
  // an existing file.
  auto h = OpenByPath(path, GENERIC_WRITE, 0,
                      mode == platform::CreateMode::kCreateNew ? CREATE_NEW : CREATE_ALWAYS);
  if (!h.valid()) return nullptr;
  return std::make_unique<ModelWritable>(std::move(h));
}

bool ModelPlatform::DeleteFile(const std::string& path) {
  if (!onModel) return FakePlatform::DeleteFile(path);
  auto h = OpenByPath(path, DELETE, kShareAll, OPEN_EXISTING);
  // Deletion succeeds only if the open with DELETE is granted and the file is then marked for
  // deletion.
  return h.valid() && platform::MarkForDeletion(ModelFileCalls(), h.get()) == ERROR_SUCCESS;
}

bool ModelPlatform::FileExists(const std::string& path) {
  if (!onModel) return FakePlatform::FileExists(path);
  return OpenByPath(path, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING).valid();
}

bool ModelPlatform::CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
  if (!onModel) return FakePlatform::CopyFile(from, to, failIfExists);
  // Both sides go through this platform's own overrides, so a copy on the model reads and writes
  // model files. failIfExists maps to kCreateNew.
  const auto bytes = platform::ReadWholeFile(*this, from, platform::ShareMode::kShared, 0);
  return bytes && platform::WriteWholeFile(*this, to, *bytes,
                                           failIfExists ? platform::CreateMode::kCreateNew
                                                        : platform::CreateMode::kCreateAlways,
                                           true);
}

std::string ModelPlatform::TempFolder() {
  if (!onModel) return FakePlatform::TempFolder();
  // Narrows the wide path one character at a time, which leaves this ASCII path unchanged, and
  // adds the separator that callers append names to.
  return std::string(kTempFolderPath.begin(), kTempFolderPath.end()) + "\\";
}

std::unique_ptr<platform::InstalledFile> ModelPlatform::OpenInstalledFile(const std::string& path) {
  if (!onModel) return FakePlatform::OpenInstalledFile(path);
  return platform::OpenInstalledFileWith(ModelFileCalls(), path);
}

WholeJob RunWholeJob(World& w, const std::function<int(int current)>& atReport) {
  // Cleared first, so that the singleton controller below is built on this run's platform.
  ResetSingletons();
  WholeJob job;
  {
    ModelPlatform platform;
    // Embeds one patch, from the old font to the new one. The check below returns the job with
    // code -1, and makes no update, if the controller counts any other number of patches.
    EmbedPatches(platform.resources, {{"font.pa", BuildProductPatch(OldFont(), NewFont())}});
    // The controllers are made before the job, as the run flow makes them before the search.
    if (CFolderCheckCtrl::Instance(platform).PatchCount() != 1) return job;
    {
      ModelBinding binding(w.m);
      // The binding lives only while onModel is set, and onModel is cleared before the binding
      // ends, so no model call runs without a bound model.
      platform.onModel = true;
      COpenTypeManager font(platform);
      job.code = font.UpdateFont(kGivenPath, CFolderCheckCtrl::Instance(platform).Patch(0), &Report,
                                 const_cast<std::function<int(int)>*>(&atReport), 1, 0);
      job.scheduled = font.swapScheduled;
      platform.onModel = false;
    }
    // Cleared again inside the block, before `platform` is destroyed, so no singleton outlives the
    // platform it was built on.
    ResetSingletons();
  }
  return job;
}

JobResult AsJobResult(const WholeJob& job) {
  JobResult result;
  result.code = job.code;
  // A failed job leaves outcome at its default; only code 0 tells a delayed swap from an immediate
  // one.
  if (job.code == 0)
    result.outcome = job.scheduled ? SwapOutcome::kScheduled : SwapOutcome::kReplaced;
  return result;
}

}  // namespace refontis::test::win32_model
