/*
 * Checks that a detached start which fails throws a PlatformException carrying the system error
 * number and the path that was missing. Each case says whether that path must be the working
 * folder or the program.
 */
#include "TessalCore/process/DetachedLaunch.h"

#include "TessalCore/platform/PlatformError.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

struct RefusalCase
{
    const char* name;
    const char* program;
    const char* folder;
    int errorNumber;
    bool namesTheFolder;
};

class DetachedLaunchTest : public ::testing::TestWithParam<RefusalCase>
{
};

TEST_P(DetachedLaunchTest, AFailedStartNamesWhatWasMissing)
{
    const RefusalCase& c = GetParam();
    test::TempDir dir;
    // An empty entry gives a null string, meaning no folder is set. "/gone" is never created
    // inside the temporary directory, while "/" names the directory itself, so there only the
    // program is missing.
    const QString folder = c.folder[0] ? dir.path() + QString::fromUtf8(c.folder) : QString();
    const QString program = QString::fromUtf8(c.program);

    try {
        DetachedLaunch::start(program, {}, folder);
        FAIL() << "started";
    } catch (const PlatformException& failure) {
        EXPECT_EQ(failure.error().code, c.errorNumber);
        EXPECT_EQ(failure.error().path, c.namesTheFolder ? folder : program);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DetachedLaunchTest,
    ::testing::Values(RefusalCase{"missingFolder", "true", "/gone", ENOENT, true},
                      RefusalCase{"missingProgram", "qm-no-such-program", "", ENOENT, false},
                      RefusalCase{"missingProgramInAFolder", "qm-no-such-program", "/", ENOENT, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
