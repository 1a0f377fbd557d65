#pragma once

#include <QString>

#include <gtest/gtest.h>

namespace test {

// Whether this is a CI run (CI set and not empty): there every server the
// tests start must start, and a test never passes by skipping its server.
bool runsInCi();
// A fatal failure in CI, a skip elsewhere.
::testing::TestPartResult::Type peerMissingResult();

}  // namespace test

// Ends a test whose server did not start, with why (the server's output and
// log): in CI the test fails, elsewhere it skips. A statement for SetUp or a
// test body, as GTEST_SKIP() is; failure is a QString.
#define QM_PEER_DID_NOT_START(failure)                                                                       \
    return GTEST_MESSAGE_(::test::runsInCi() ? "The test's server did not start"                             \
                                             : "Skipped: no test server",                                    \
                          ::test::peerMissingResult())                                                       \
        << (failure).toStdString()
