// Signing the made refontis.exe as the last step: osslsigncode here, signtool on Windows.
#pragma once

#include <string>

namespace refontis::tools {

struct SigningPlan {
  std::string pfx;        // the PKCS#12 file named by --sign; empty: no signing
  std::string password;   // from REFONTIS_SIGN_PASSWORD, never from the command line
  std::string timestamp;  // optional RFC 3161 URL from REFONTIS_SIGN_TIMESTAMP
};

// The plan for --sign PFX, or a problem line when the file cannot be read or the password is
// not set.
SigningPlan PlanSigning(const std::string& pfx, std::string* problem);

// Signs `exe` in place, with working files in `workDir`, then verifies the signature. False
// with one problem line when either step fails (the tool's own output is not shown).
bool SignAndVerify(const SigningPlan& plan, const std::string& exe, const std::string& workDir,
                   std::string* problem);

}  // namespace refontis::tools
