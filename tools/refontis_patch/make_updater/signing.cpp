// Signing after the data is in: a signature covers the whole file, so any later change breaks
// it. The password reaches the signing tool through a file only this user can read (Debian's
// osslsigncode reads no password from standard input); signtool takes it as an argument.
#include "make_updater/signing.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "make_updater/run_program.h"

namespace refontis::tools {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
// The whole file as bytes; a file that cannot be opened gives empty text.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value after "label:" on the first line that starts with it.
std::string Field(const std::string& log, const std::string& label) {
  // The label is found anywhere in the log, first match only; the value runs from the next colon
  // to the line end, with leading spaces and trailing spaces and CR cut: "Current message digest
  // : AB12\r\n" gives "AB12". A missing label gives empty text.
  const size_t at = log.find(label);
  if (at == std::string::npos) return {};
  const size_t colon = log.find(':', at);
  const size_t end = log.find('\n', colon);
  std::string value = log.substr(colon + 1, end - colon - 1);
  value.erase(0, value.find_first_not_of(' '));
  value.erase(value.find_last_not_of(" \r") + 1);
  return value;
}
#endif

#ifdef _WIN32
bool Sign(const SigningPlan& plan, const std::string& exe, const fs::path& work,
          std::string* problem) {
  std::vector<std::string> sign = {
      "signtool", "sign", "/fd",         "sha256", "/f",
      plan.pfx,   "/p",   plan.password, "/d",     "Refontis font revision"};
  // The timestamp server and its digest are only added when REFONTIS_SIGN_TIMESTAMP was set; the
  // file to sign comes last.
  if (!plan.timestamp.empty()) sign.insert(sign.end(), {"/tr", plan.timestamp, "/td", "sha256"});
  sign.push_back(exe);
  // RunProgram's -1 means signtool could not start; any other nonzero code means it refused to
  // sign, and each gets its own problem line.
  const int signedCode = RunProgram(sign, (work / "sign.log").string());
  if (signedCode != 0) {
    *problem =
        plan.pfx + (signedCode < 0 ? ": signtool cannot be started: install the Windows SDK's "
                                     "signing tools and put signtool on the PATH"
                                   : ": signtool could not sign with it: check the "
                                     "certificate and REFONTIS_SIGN_PASSWORD");
    return false;
  }
  // Here any nonzero exit of the verify fails the signing, including an untrusted chain; the
  // osslsigncode path below tolerates that.
  if (RunProgram({"signtool", "verify", "/pa", exe}, (work / "verify.log").string()) != 0) {
    *problem = exe + ": the signature does not verify (signtool verify /pa): check the certificate";
    return false;
  }
  std::printf("signed %s; signtool verify: ok\n", exe.c_str());
  return true;
}
#else
bool Sign(const SigningPlan& plan, const std::string& exe, const fs::path& work,
          std::string* problem) {
  const fs::path passFile = work / "password";
  const fs::path signedExe = work / "signed.exe";
  {
    // The file is created and narrowed to owner read and write before the password is written; the
    // block closes it, flushing the text, before osslsigncode reads it.
    std::ofstream pass(passFile, std::ios::binary);
    fs::permissions(passFile, fs::perms::owner_read | fs::perms::owner_write);
    pass << plan.password;
  }
  std::vector<std::string> sign = {
      "osslsigncode",    "sign", "-pkcs12", plan.pfx, "-readpass",
      passFile.string(), "-h",   "sha256",  "-n",     "Refontis font revision"};
  if (!plan.timestamp.empty()) sign.insert(sign.end(), {"-ts", plan.timestamp});
  // osslsigncode writes a separate signed file; `exe` stays untouched until the rename below.
  sign.insert(sign.end(), {"-in", exe, "-out", signedExe.string()});
  const int signedCode = RunProgram(sign, (work / "sign.log").string());
  std::error_code error;
  // The password file goes right after signing, whether or not it succeeded; a failure to remove
  // it is ignored.
  fs::remove(passFile, error);
  if (signedCode != 0) {
    *problem = plan.pfx + (signedCode < 0 ? ": osslsigncode cannot be started: install it "
                                            "(apt-get install osslsigncode)"
                                          : ": osslsigncode could not sign with it: check the "
                                            "certificate and REFONTIS_SIGN_PASSWORD");
    return false;
  }
  // The signed copy replaces the unsigned program.
  fs::rename(signedExe, exe, error);
  if (error) {
    *problem = exe + ": the signed program cannot take its place (" + error.message() + ")";
    return false;
  }
  // The signature must cover exactly these bytes; whether the certificate's chain is trusted
  // depends on the machine that checks it, and is only reported.
  const int verified =
      RunProgram({"osslsigncode", "verify", "-in", exe}, (work / "verify.log").string());
  const std::string log = ReadText(work / "verify.log");
  const std::string current = Field(log, "Current message digest");
  // A nonzero but non-negative exit is accepted when both digests are present and equal, since the
  // signature then covers the file and only the chain is in doubt; a missing current digest counts
  // as failure.
  if (verified < 0 || current.empty() || current != Field(log, "Calculated message digest")) {
    *problem = exe +
               ": the signature does not verify (osslsigncode verify): the signed file "
               "does not match its digest";
    return false;
  }
  // An exit of 0 means the chain was trusted as well.
  std::printf("signed %s; its digest verifies%s\n", exe.c_str(),
              verified == 0 ? ", and its certificate chain too"
                            : "; its certificate chain is not trusted on this machine");
  return true;
}
#endif

}  // namespace

// On either refusal the plan comes back with all fields empty and `problem` set.
SigningPlan PlanSigning(const std::string& pfx, std::string* problem) {
  SigningPlan plan;
  std::ifstream in(pfx, std::ios::binary);
  if (!in) {
    *problem = pfx + ": cannot be read: name the signing certificate (PKCS#12) with --sign";
    return plan;
  }
  const char* password = std::getenv("REFONTIS_SIGN_PASSWORD");
  // Only an unset variable is refused; an empty password passes.
  if (password == nullptr) {
    *problem = pfx + ": REFONTIS_SIGN_PASSWORD is not set: put the certificate's password there";
    return plan;
  }
  const char* timestamp = std::getenv("REFONTIS_SIGN_TIMESTAMP");
  plan.pfx = pfx;
  plan.password = password;
  // Unset gives an empty timestamp, so Sign adds no timestamp arguments.
  plan.timestamp = timestamp == nullptr ? "" : timestamp;
  return plan;
}

bool SignAndVerify(const SigningPlan& plan, const std::string& exe, const std::string& workDir,
                   std::string* problem) {
  // The working files live in a .signing subfolder, removed after Sign whatever its outcome; a
  // failure to create or remove it is ignored.
  const fs::path work = fs::path(workDir) / ".signing";
  std::error_code error;
  fs::create_directories(work, error);
  const bool ok = Sign(plan, exe, work, problem);
  fs::remove_all(work, error);
  return ok;
}

}  // namespace refontis::tools
