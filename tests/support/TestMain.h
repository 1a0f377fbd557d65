#pragma once

class QCoreApplication;

namespace test {

// Points HOME and the XDG folders at a private temp folder before anything
// reads them, so no test can touch the real home folder; returns its path.
void usePrivateHome();

// Runs every test with the application object the caller made.
int runAllTests(int argc, char** argv);

}  // namespace test
