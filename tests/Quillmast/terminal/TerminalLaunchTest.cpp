/*
 * Computes what a terminal launch would use, from plain inputs, and compares it with literal
 * expectations: the environment entries, the shell, the hook text typed into it, the ssh arguments
 * and the askpass decision. No shell or ssh is started here. The zsh wrapper and askpass cases
 * depend on real files, so they make them in a temporary folder. Small helpers build an
 * environment from pairs, turn the resulting entries back into a map and supply a minimal
 * connection.
 */
#include "Quillmast/model/terminal/TerminalLaunch.h"
#include "Quillmast/model/terminal/ZshIntegration.h"

#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Starts from an empty environment, so nothing of the machine running the test leaks in. A name
// given twice keeps its last value.
QProcessEnvironment environmentWith(const QList<QPair<QString, QString>>& entries)
{
    QProcessEnvironment environment;
    for (const auto& [name, value] : entries)
        environment.insert(name, value);
    return environment;
}

// Splits at the first '=' only, so "A=b=c" gives A the value "b=c". A repeated name keeps its last
// entry, which means a duplicate in the list would not show in the map.
QMap<QString, QString> asMap(const QStringList& entries)
{
    QMap<QString, QString> map;
    for (const QString& entry : entries)
        map.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    return map;
}

TEST(TerminalLaunchTest, EnvironmentForALocalShell)
{
    // TERM is present with the wrong value and must be replaced, LANG is usable and must survive,
    // and the TERM_PROGRAM group and TERM_SESSION_ID describe another terminal and must go.
    const QProcessEnvironment base = environmentWith({{"PATH", "/usr/bin"},
                                                      {"TERM", "dumb"},
                                                      {"TERM_PROGRAM", "Other"},
                                                      {"TERM_PROGRAM_VERSION", "1"},
                                                      {"TERM_SESSION_ID", "x"},
                                                      {"LANG", "C.UTF-8"}});
    // Counts calls of the wrapper provider, which must not run at all for bash.
    int zshCalls = 0;
    const TerminalLaunch::Environment environment = TerminalLaunch::buildEnvironment(
        {base, "/srv/it's", "/home/u", QStringLiteral("/bin/bash"), [&zshCalls] {
             ++zshCalls;
             return std::optional<QString>("/wrappers");
         }});
    const QMap<QString, QString> map = asMap(environment.entries);
    EXPECT_EQ(map.value("TERM"), "xterm-256color");
    EXPECT_EQ(map.value("LANG"), "C.UTF-8");
    // The apostrophe arrives unescaped: entries go to the process directly, with no shell to
    // unquote them.
    EXPECT_EQ(map.value("PWD"), "/srv/it's");
    EXPECT_EQ(map.value("PATH"), "/usr/bin");
    // Tests for absence, since a variable set to an empty value would still be wrong. ZDOTDIR is
    // not in the base, so its presence would mean the zsh wrappers were applied to bash.
    for (const char* removed : {"TERM_PROGRAM", "TERM_PROGRAM_VERSION", "TERM_SESSION_ID", "ZDOTDIR"})
        EXPECT_FALSE(map.contains(QLatin1String(removed))) << removed;
    EXPECT_EQ(zshCalls, 0);
    EXPECT_FALSE(environment.hasZshIntegration);
}

TEST(TerminalLaunchTest, LangFallsBackToCUtf8UnlessInstalled)
{
    // An unset LANG and a locale that is not installed both give C.UTF-8, while a plain "C" is
    // kept although it is not UTF-8.
    const std::pair<const char*, const char*> rows[] = {
        {"", "C.UTF-8"}, {"xx_NOWHERE.UTF-8", "C.UTF-8"}, {"C.UTF-8", "C.UTF-8"}, {"C", "C"}};
    for (const auto& [lang, expected] : rows) {
        QProcessEnvironment base;
        // The empty row leaves LANG out of the environment instead of setting it to nothing.
        if (lang[0] != '\0')
            base.insert("LANG", QLatin1String(lang));
        // No shell is named and the provider is an empty std::function, which would throw if it
        // were called.
        const auto map = asMap(TerminalLaunch::buildEnvironment({base, "/", "/h", std::nullopt, {}}).entries);
        EXPECT_EQ(map.value("LANG"), QLatin1String(expected)) << lang;
    }
}

TEST(TerminalLaunchTest, ZshWrappersOnlyForAShellNamedExactlyZsh)
{
    const auto wrappers = [] { return std::optional<QString>("/data/ShellIntegration/zsh"); };
    // A provider with no folder to offer: the launch must then go on without integration, even for
    // zsh.
    const auto none = [] { return std::optional<QString>(); };
    struct Row
    {
        QString shell;
        QProcessEnvironment base;
        std::function<std::optional<QString>()> provider;
        bool integrated;
        QString userFolder;
    };
    // QM_USER_ZDOTDIR carries the user's own folder: ZDOTDIR if it was set, as in the second row,
    // otherwise the home folder. A versioned name such as zsh-5.9 gets no wrappers even though the
    // provider has some.
    const Row rows[] = {
        {"/usr/local/bin/zsh", {}, wrappers, true, "/home/u"},
        {"/bin/zsh", environmentWith({{"ZDOTDIR", "/cfg/zsh"}}), wrappers, true, "/cfg/zsh"},
        {"/bin/zsh-5.9", {}, wrappers, false, {}},
        {"/bin/zsh", {}, none, false, {}},
    };
    for (const Row& row : rows) {
        const TerminalLaunch::Environment environment
            = TerminalLaunch::buildEnvironment({row.base, "/", "/home/u", row.shell, row.provider});
        const auto map = asMap(environment.entries);
        EXPECT_EQ(environment.hasZshIntegration, row.integrated) << row.shell.toStdString();
        // A missing key reads as an empty string, which equals the empty folder of the rows
        // without integration.
        EXPECT_EQ(map.value("QM_USER_ZDOTDIR"), row.userFolder) << row.shell.toStdString();
        // Checks presence only, so the value of ZDOTDIR is not compared here.
        EXPECT_EQ(map.contains("ZDOTDIR"), row.integrated || row.base.contains("ZDOTDIR"));
    }
}

TEST(TerminalLaunchTest, TypedHookByShellPath)
{
    // The typed hook accepts zsh-5.9 as zsh, while the wrappers above insist on the exact name.
    // The sizes pin the whole text, so a change to either hook has to update them.
    EXPECT_EQ(TerminalLaunch::reportHook("/bin/zsh-5.9").size(), 213);
    EXPECT_EQ(TerminalLaunch::reportHook("/usr/bin/bash").size(), 169);
    EXPECT_TRUE(TerminalLaunch::reportHook("/bin/dash").isEmpty());
    EXPECT_TRUE(TerminalLaunch::reportHook("/bin/bash").startsWith(
        "__quillmast_osc7() { printf '\\e]7;file://%s%s\\e\\\\' \"${HOSTNAME}\" \"${PWD}\"; }\n"));
    // The function is called once before the clear, so the first report does not have to wait for
    // another prompt.
    EXPECT_TRUE(TerminalLaunch::reportHook("/bin/zsh").endsWith("__quillmast_osc7\nclear\n"));
}

TEST(TerminalLaunchTest, DefaultShell)
{
    EXPECT_EQ(TerminalLaunch::defaultShell(environmentWith({{"SHELL", "/bin/fish"}})), "/bin/fish");
    // With no SHELL the answer depends on the machine, so only its form is checked: an absolute
    // path.
    const QString fromAccount = TerminalLaunch::defaultShell({});
    EXPECT_FALSE(fromAccount.isEmpty());
    EXPECT_TRUE(fromAccount.startsWith('/'));
}

TEST(ZshIntegrationTest, FourFilesByteForByteAndUnwrittenWhenEqual)
{
    // Sizes are in bytes, and the order counts too: entries are compared by index, and .zlogin is
    // taken as number 3 further down.
    const QList<QPair<QString, int>> sizes{{".zshenv", 168}, {".zprofile", 143}, {".zshrc", 727}, {".zlogin", 123}};
    // Fatal on a mismatch, because the loop indexes four entries.
    ASSERT_EQ(ZshIntegration::files().size(), 4);
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(ZshIntegration::files()[index].first, sizes[index].first);
        EXPECT_EQ(ZshIntegration::files()[index].second.size(), sizes[index].second) << index;
    }

    test::TempDir data;
    const std::optional<QString> folder = ZshIntegration::directory(data.path());
    ASSERT_EQ(folder, data.path() + "/ShellIntegration/zsh");
    for (const auto& [name, content] : ZshIntegration::files()) {
        QFile file(*folder + '/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), content);
    }
    const QString zshrc = *folder + "/.zshrc";
    const QString zlogin = *folder + "/.zlogin";
    QFile edited(zlogin);
    // WriteOnly truncates, so the file now holds just this line and differs from the built-in
    // content.
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write("edited by hand\n");
    edited.close();
    QFile aged(zshrc);
    // ReadWrite opens without truncating, so the content stays equal and only the time changes. A
    // rewrite would replace the time of 1000 seconds with the present.
    ASSERT_TRUE(aged.open(QIODevice::ReadWrite));
    ASSERT_TRUE(aged.setFileTime(QDateTime::fromSecsSinceEpoch(1000), QFileDevice::FileModificationTime));
    aged.close();
    // The second call meets one changed and one merely aged file: it must restore the first and
    // leave the second alone.
    EXPECT_TRUE(ZshIntegration::directory(data.path()));
    EXPECT_EQ(QFileInfo(zshrc).lastModified().toSecsSinceEpoch(), 1000);
    QFile rewritten(zlogin);
    ASSERT_TRUE(rewritten.open(QIODevice::ReadOnly));
    EXPECT_EQ(rewritten.readAll(), ZshIntegration::files()[3].second);

    EXPECT_FALSE(ZshIntegration::directory(QString()));
    // A file stands where the data folder should be, so no subfolder can be made below it.
    const QString blocked = data.file("blocked");
    EXPECT_FALSE(ZshIntegration::directory(blocked));
}

// Sets no port, key, password or jump host. The user name begins with a dash so that it would pass
// for an ssh option if it were placed among the options.
SFTPConnectionConfig record()
{
    SFTPConnectionConfig config;
    config.host = "files.example";
    config.username = "-oProxyCommand=x";
    return config;
}

TEST(TerminalLaunchTest, SshArgumentsPutTheTargetAfterDoubleDash)
{
    const QStringList hostKey{"-o", "StrictHostKeyChecking=accept-new"};
    SFTPConnectionConfig config = record();
    // The double dash ends option parsing, so ssh takes what follows as the destination despite
    // its leading dash.
    EXPECT_EQ(TerminalLaunch::sshArguments(config, hostKey, {}, std::nullopt),
              (QStringList{"-t", "-o", "ConnectTimeout=10", "-o", "StrictHostKeyChecking=accept-new", "--",
                           "-oProxyCommand=x@files.example"}));
    config.port = 2222;
    config.privateKeyPath = "/keys/id";
    // Extra options come before the key and port. The apostrophe in /srv/it's closes the quote, is
    // escaped alone and reopens it, giving '/srv/it'\''s', while $SHELL stays unquoted for the
    // remote side to expand.
    EXPECT_EQ(TerminalLaunch::sshArguments(config, hostKey, {"-J", "jump"}, QString("/srv/it's")),
              (QStringList{"-t", "-o", "ConnectTimeout=10", "-o", "StrictHostKeyChecking=accept-new", "-J", "jump",
                           "-i", "/keys/id", "-p", "2222", "--", "-oProxyCommand=x@files.example",
                           "cd '/srv/it'\\''s'; exec $SHELL -l"}));
    // Port 22 is ssh's default and adds no -p, and an empty key path counts as no key.
    config.port = 22;
    config.privateKeyPath = "";
    // Skips the three fixed arguments -t, -o and ConnectTimeout=10. A folder that is present but
    // empty adds no remote command.
    EXPECT_EQ(TerminalLaunch::sshArguments(config, {}, {}, QString()).mid(3),
              (QStringList{"--", "-oProxyCommand=x@files.example"}));
}

TEST(TerminalLaunchTest, AskpassOnlyForASavedPasswordWithoutJumpHost)
{
    test::TempDir dir;
    const QString helper = dir.file("qm-askpass", "#!/bin/sh\n");
    // The execute bit is what separates this helper from the plain file below, which is refused.
    QFile(helper).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString notExecutable = dir.file("plain", "x");
    SFTPConnectionConfig config = record();
    EXPECT_FALSE(TerminalLaunch::usesAskpass(config, helper));
    // An empty password counts as none saved.
    config.password = "";
    EXPECT_FALSE(TerminalLaunch::usesAskpass(config, helper));
    config.password = "secret";
    EXPECT_TRUE(TerminalLaunch::usesAskpass(config, helper));
    EXPECT_FALSE(TerminalLaunch::usesAskpass(config, notExecutable));
    EXPECT_FALSE(TerminalLaunch::usesAskpass(config, QString()));
    config.jumpHost = "jump";
    EXPECT_FALSE(TerminalLaunch::usesAskpass(config, helper));
    // An empty jump host counts as none, so askpass is allowed again.
    config.jumpHost = "";
    EXPECT_TRUE(TerminalLaunch::usesAskpass(config, helper));
}

} // namespace
