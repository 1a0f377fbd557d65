/*
 * Gives the test process a throwaway home and runs GoogleTest. The variables must be set before
 * other code reads them, and the folder goes in an exit handler.
 */
#include "tests/support/TestMain.h"

#include <QByteArray>
#include <QDir>

#include <gmock/gmock.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace test {

namespace {

std::string g_privateHome;

void removePrivateHome()
{
    if (!g_privateHome.empty())
        QDir(QString::fromStdString(g_privateHome)).removeRecursively();
}

}  // namespace

void usePrivateHome()
{
    // A writable array, because mkdtemp puts the chosen name over the X's in place.
    char pattern[] = "/tmp/qm-test-home-XXXXXX";
    const char* home = ::mkdtemp(pattern);
    if (!home)
        std::abort();
    g_privateHome = home;
    const std::string base = g_privateHome;
    ::setenv("HOME", base.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (base + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (base + "/.local/share").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (base + "/.local/state").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (base + "/.cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (base + "/run").c_str(), 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::unsetenv("LC_ALL");
    // Exit handlers run in reverse order, so this one still finds g_privateHome, constructed
    // earlier, alive.
    std::atexit(removePrivateHome);
}

int runAllTests(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace test
