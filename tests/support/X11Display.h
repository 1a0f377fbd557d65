#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace test {

// The private X server of tests/peers/xvfb.sh (Xvfb with openbox) for the
// tests that need real window-system events. Under CTest the fixture "xvfb"
// starts one and QM_XVFB_DIR names its folder; a test program run by hand
// with QT_QPA_PLATFORM=xcb starts its own and stops it when it ends.
class X11Display
{
public:
    // Called by a test program's main before the application object is
    // made. With QT_QPA_PLATFORM=xcb it points DISPLAY at the private
    // server and returns true; otherwise, or when no server starts (the
    // reason kept in failure()), it returns false and the program runs
    // offscreen.
    static bool useForThisRun();
    static X11Display& shared();
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    // True when this program runs on the private server.
    bool isInUse() const { return m_inUse; }
    const QString& failure() const { return m_failure; }
    const QString& display() const { return m_display; }

    // Runs a tool of the X server's own (xdotool, xset) on the display with
    // an argument vector; returns its output, or nothing when it failed.
    std::optional<QString> run(const QString& tool, const QStringList& arguments) const;

private:
    X11Display();
    QString runScript(const QStringList& arguments) const;
    void readPeerFile();

    std::unique_ptr<QTemporaryDir> m_ownFolder;
    QString m_folder;
    QString m_display;
    QString m_failure;
    bool m_inUse = false;
};

}  // namespace test

// Skips a test that needs the private X server when it is not in use, with
// the reason; in CI (CI set) the test fails instead.
#define QM_REQUIRE_X11()                                                                                     \
    do {                                                                                                     \
        if (!::test::X11Display::shared().isInUse()) {                                                       \
            const std::string why = ::test::X11Display::shared().failure().toStdString();                    \
            if (qEnvironmentVariableIsSet("CI"))                                                             \
                FAIL() << "no private X server: " << why;                                                    \
            GTEST_SKIP() << "no private X server: " << why;                                                  \
        }                                                                                                    \
    } while (false)
