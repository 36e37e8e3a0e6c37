// refontis-patch: the maker-side tool for fonts and patches.
#include <cstdio>
#include <cstring>

#include "commands.h"

namespace {

// This goes to stderr with exit 1 when no command is given, to stdout with exit 0 for --help or
// -h, and after the error line for an unknown command.
constexpr const char* kUsage =
    "usage: refontis-patch COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  inspect [--json] FONT.otf           show what the updater sees in a font\n"
    "  info [--json] PATCH.pa              show a patch's header and table records\n"
    "  info [--json] UPDATER               list an updater's configuration and patches\n"
    "  apply OLD.otf PATCH.pa OUT.otf      rebuild OLD into OUT with a patch\n"
    "  build [OPTIONS] OLD.otf NEW.otf OUT.pa   make the patch from OLD to NEW\n"
    "  verify OLD.otf NEW.otf PATCH.pa     check that a patch rebuilds NEW from OLD\n"
    "  make-updater MAKER_DIR OUT_DIR      check a maker's folder, write the updater's data\n"
    "\n"
    "Each command explains itself with --help.\n"
    "Exit status: the command's (each --help lists them); 1 for an unknown command.\n";

// A command's name and its entry point, matched by exact, case-sensitive comparison.
struct Command {
  const char* name;
  int (*run)(int, char**);
};

// The table is searched front to back, and the first name that matches runs.
constexpr Command kCommands[] = {
    {"inspect", refontis::tools::InspectCommand},
    {"info", refontis::tools::InfoCommand},
    {"apply", refontis::tools::ApplyCommand},
    {"build", refontis::tools::BuildCommand},
    {"verify", refontis::tools::VerifyCommand},
    {"make-updater", refontis::tools::MakeUpdaterCommand},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 1 : 0;
  }
  for (const Command& command : kCommands) {
    // Each command gets only the arguments after its name, so its argv[0] is its first argument
    // and not the program name.
    if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 2, argv + 2);
  }
  std::fprintf(stderr, "refontis-patch: unknown command '%s'\n\n%s", argv[1], kUsage);
  return 1;
}
