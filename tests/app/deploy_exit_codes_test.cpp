// Every way a run ends, with the exit code a deployment system must read for it: Windows
// Installer's codes (0 success, 3010 restart required, 1641 restart started, 1618 another
// installation running, 1602 stopped by the user, 1603 failure, 1633 platform unsupported,
// 1459 needs an interactive window station, 5 access denied) and the check's 1.
#include <gtest/gtest.h>

#include <ostream>

#include "app/deploy/exit_codes.h"

namespace refontis::app::deploy {
namespace {

// Checks ExitCodeFor against a table. Each ExitRow fills a RunOutcome with how the run ended and
// what it did, and the test asks for the exit code twice, as a revising run and as a check. Both
// answers are compared with the row. The two kinds give the same code on every row but
// ListStopped, where the check gives 1 and the revision gives 1602.
struct ExitRow {
  const char* name;
  RunEnd end;
  // With kEnvironmentRefused this picks the code: 1000 gives 1603, while 1001, 1002 and 7 give
  // 1633, and 1005 gives 5. The other ends here ignore it.
  int osCode;
  // Read for kRevised. 0 with nothing waiting is success. Every nonzero result in the rows gives
  // 1603, except 6, which gives 1602 as a stop by the user.
  int jobResult;
  // Above zero, this turns a successful revision into 3010, but it leaves a failed job's 1603 as
  // it is, as FailureAfterAScheduledSwap shows.
  int swapsScheduled;
  // A started restart outranks everything else on a successful revision and gives 1641 even with
  // no swap waiting. A restart that was asked for but not started keeps 3010.
  bool restartAsked, restartStarted;
  int revision;  // the exit code of the revising run
  int check;     // ... of the check
};
void PrintTo(const ExitRow& row, std::ostream* os) { *os << row.name; }

class ExitCodeTest : public testing::TestWithParam<ExitRow> {};

TEST_P(ExitCodeTest, MapsTheRunsEndingToTheDeploymentsCode) {
  const ExitRow& row = GetParam();
  RunOutcome outcome;
  outcome.end = row.end;
  outcome.osCode = row.osCode;
  outcome.jobResult = row.jobResult;
  outcome.swapsScheduled = row.swapsScheduled;
  outcome.restartAsked = row.restartAsked;
  outcome.restartStarted = row.restartStarted;
  // The same outcome is read as both run kinds, so each row fixes both mappings at once.
  EXPECT_EQ(ExitCodeFor(outcome, RunKind::kRevision), row.revision);
  EXPECT_EQ(ExitCodeFor(outcome, RunKind::kCheck), row.check);
}

using E = RunEnd;
// Rows follow the run's order: the ends before the main dialog, then the start sequence's
// refusals, then each job result. NoEndingRecorded makes a run that recorded no end report
// failure, not success.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExitCodeTest,
    testing::Values(
        // Before the main dialog.
        ExitRow{"AnotherCopyRuns", E::kAnotherCopy, 0, 0, 0, false, false, 1618, 1618},
        ExitRow{"NoDesktop", E::kNoDesktop, 0, 0, 0, false, false, 1459, 1459},
        // The start sequence: messages 119, 109, 110, 111, 112, 107; Vista's silent end.
        ExitRow{"Message119Configuration", E::kConfigurationRefused, 0, 0, 0, false, false, 1603,
                1603},
        ExitRow{"Message109VersionUnreadable", E::kEnvironmentRefused, 1000, 0, 0, false, false,
                1603, 1603},
        ExitRow{"Message110OldWindows", E::kEnvironmentRefused, 1001, 0, 0, false, false, 1633,
                1633},
        ExitRow{"Message110NotSupported", E::kEnvironmentRefused, 1002, 0, 0, false, false, 1633,
                1633},
        ExitRow{"VistaWithoutMessage", E::kEnvironmentRefused, 7, 0, 0, false, false, 1633, 1633},
        ExitRow{"Message111NoAdministrator", E::kEnvironmentRefused, 1005, 0, 0, false, false, 5,
                5},
        ExitRow{"StartPageStopped", E::kStartPageStopped, 11, 0, 0, false, false, 1602, 1602},
        ExitRow{"Message112NoPatches", E::kNoPatches, 11, 0, 0, false, false, 1603, 1603},
        ExitRow{"Message107NothingFound", E::kNothingFound, 11, 0, 0, false, false, 0, 0},
        ExitRow{"ListStopped", E::kListStopped, 11, 0, 0, false, false, 1602, 1},
        // The revision: message 105 and its restart, 125, and every job result.
        ExitRow{"Message105AllSwapped", E::kRevised, 11, 0, 0, false, false, 0, 0},
        ExitRow{"Message105SomeAtNextStart", E::kRevised, 11, 0, 2, false, false, 3010, 3010},
        ExitRow{"Message105RestartStarted", E::kRevised, 11, 0, 2, true, true, 1641, 1641},
        ExitRow{"Message125RestartRefused", E::kRevised, 11, 0, 2, true, false, 3010, 3010},
        ExitRow{"RestartStartedNothingWaiting", E::kRevised, 11, 0, 0, true, true, 1641, 1641},
        ExitRow{"Result1Message114", E::kRevised, 11, 1, 0, false, false, 1603, 1603},
        ExitRow{"Result6Message106Stopped", E::kRevised, 11, 6, 0, false, false, 1602, 1602},
        ExitRow{"Result7Message113", E::kRevised, 11, 7, 0, false, false, 1603, 1603},
        ExitRow{"Result8Message120", E::kRevised, 11, 8, 0, false, false, 1603, 1603},
        ExitRow{"Result9Message106", E::kRevised, 11, 9, 0, false, false, 1603, 1603},
        ExitRow{"Result10Message121", E::kRevised, 11, 10, 0, false, false, 1603, 1603},
        ExitRow{"Result11Message122", E::kRevised, 11, 11, 0, false, false, 1603, 1603},
        ExitRow{"Result12Message123", E::kRevised, 11, 12, 0, false, false, 1603, 1603},
        ExitRow{"Result13Message124", E::kRevised, 11, 13, 0, false, false, 1603, 1603},
        ExitRow{"FailureAfterAScheduledSwap", E::kRevised, 11, 10, 1, false, false, 1603, 1603},
        ExitRow{"OtherResultMessage106", E::kRevised, 11, 2, 0, false, false, 1603, 1603},
        ExitRow{"NoEndingRecorded", E::kUnfinished, 0, 0, 0, false, false, 1603, 1603}),
    [](const testing::TestParamInfo<ExitRow>& info) { return info.param.name; });

}  // namespace
}  // namespace refontis::app::deploy
