// The table of Windows file calls bound to a model of documented Windows.
#pragma once

// The model brings <aclapi.h>, which the table's declarations need.
#include "platform/win32/file_calls.h"
#include "win32_model/documented_windows.h"

namespace refontis::test::win32_model {

// Makes the stand-ins act on `model` for as long as the binding lives (one at a time).
class ModelBinding {
 public:
  explicit ModelBinding(DocumentedWindows& model);
  ~ModelBinding();
  ModelBinding(const ModelBinding&) = delete;
  ModelBinding& operator=(const ModelBinding&) = delete;
};

// The stand-ins, each of which counts the call, lets the attacker act, gives a due fault and
// otherwise does what the bound model says Windows does.
const platform::FileCalls& ModelFileCalls();

}  // namespace refontis::test::win32_model
