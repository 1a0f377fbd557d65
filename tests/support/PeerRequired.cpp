/*
 * Reads the CI variable to choose between failing and skipping; even CI=0 counts as CI.
 */
#include "tests/support/PeerRequired.h"

namespace test {

bool runsInCi()
{
    return !qEnvironmentVariableIsEmpty("CI");
}

::testing::TestPartResult::Type peerMissingResult()
{
    return runsInCi() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

}  // namespace test
