// Runs another program of the maker's machine (the signing tool) and waits for it.
#pragma once

#include <string>
#include <vector>

namespace refontis::tools {

// Runs `argv` (argv[0] looked up on the PATH) with its output sent to `logPath`; its exit
// status, or -1 when it cannot be started.
int RunProgram(const std::vector<std::string>& argv, const std::string& logPath);

}  // namespace refontis::tools
