#pragma once

namespace test {

// Permission checks pass silently for root. A test of a permission failure
// starts with
//     if (!test::continueUnprivileged()) return;
// As root, this re-runs the current test as nobody (setpriv) in a child
// process, records that run's outcome and answers false; in the child, or
// when not root to begin with, it answers true and the test goes on.
// When no unprivileged run is possible it skips the test with a message.
bool continueUnprivileged();

}  // namespace test
