#pragma once

#include "Quillmast/model/admin/AdminClient.h"
#include "Quillmast/model/app/AppContext.h"

#include <QCborArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

class AdminAuditLog;
class HelperChannel;
class UserDefaults;
struct HelperAnswer;

// Where the manager finds the helper and what it installs.
struct AdminModePaths
{
    // The socket systemd listens on for the installed helper.
    QString socket;
    QString pkexec;
    // The helper this program carries, which installs itself.
    QString shippedHelper;
    // The program the installed helper serves: this one.
    QString client;

    // This program's: the system socket, /usr/bin/pkexec, and
    // ../libexec/quillmast/quillmast-helper beside it.
    static AdminModePaths ofThisProgram();
};

struct AdminModeServices
{
    // The defaults the helper's settings are read from and the center its
    // changes are announced at; none announced without a center.
    AppContext app;
    AdminAuditLog* audit = nullptr;
    AdminModePaths paths;
};

// The application's one contact with the privileged helper: it checks the
// installed helper's version once (retiring older helpers), installs the
// current one through pkexec when an operation needs it, keeps one
// connection for all operations, runs them (each leaving an audit line once
// it reached the helper), and holds the session's admin switch with its
// countdown. "AdminModeDidChange" announces an installation and every
// change of the switch. GUI thread only.
class AdminModeManager : public QObject, public AdminClient
{
    Q_OBJECT
    Q_PROPERTY(bool isHelperInstalled READ isHelperInstalled NOTIFY isHelperInstalledChanged)
    Q_PROPERTY(
        bool alwaysUseAdminForSession READ alwaysUseAdminForSession NOTIFY alwaysUseAdminForSessionChanged)

public:
    static inline const QString adminModeDidChangeNotification = QStringLiteral("AdminModeDidChange");
    static inline const QString allowedKey = QStringLiteral("adminModeAllowed");
    static inline const QString autoExitSecondsKey = QStringLiteral("adminAutoExitSeconds");
    static inline const QString disabledText = QStringLiteral(
        "Admin mode is disabled in Settings (Settings \u2192 General \u2192 Allow admin operations).");
    // Helpers below it are insecure; from it up to the current version outdated.
    static inline const QString insecureBelow = QStringLiteral("1.1.0");
    static inline const QString retireOperation = QStringLiteral("retire-helper");
    // What an old helper removes of itself, in this order.
    static const QStringList& retiredPaths();

    // Starts the installation check.
    explicit AdminModeManager(AdminModeServices services, QObject* parent = nullptr);
    ~AdminModeManager() override;

    // The application's, over its defaults, center and audit log; made on first use.
    static AdminModeManager& shared();

    bool isHelperInstalled() const { return m_isHelperInstalled; }
    bool alwaysUseAdminForSession() const { return m_alwaysUseAdminForSession; }
    // Whether the installation check has ended.
    bool isChecked() const { return m_checked; }
    bool isAutoExitScheduled() const { return m_autoExitTimer.isActive(); }

    // "adminModeAllowed": true unless a Boolean false is stored.
    static bool allowed(const UserDefaults& defaults);
    // "adminAutoExitSeconds": any stored number, else 600; 0 or less never ends the switch.
    static double autoExitSeconds(const UserDefaults& defaults);

    // Installs or replaces the helper; one installation runs at a time and
    // callers that find one running share its end.
    QCoro::Task<> installHelper();
    QCoro::Task<QString> getHelperVersion();

    QCoro::Task<> setAlwaysUseAdmin(bool on);
    // Restarts the countdown while the switch is on.
    void noteAdminActivity();

    bool isAvailable() const override;
    QCoro::Task<> copyItem(QString source, QString destination, bool overwrite) override;
    QCoro::Task<> moveItem(QString source, QString destination, bool overwrite) override;
    QCoro::Task<> removeItem(QString path) override;
    QCoro::Task<> createDirectory(QString path) override;
    QCoro::Task<> createSymlink(QString source, QString destination) override;
    // For callers that change owners or modes with administrator rights.
    QCoro::Task<> chown(QString path, QString owner, bool recursive);
    QCoro::Task<> chmod(QString path, QString permissions, bool recursive);

    // Digit runs compare by value, other characters by code point, and a
    // text is below a longer one it begins.
    static bool isBelow(const QString& version, const QString& other);
    static bool isOutdatedHelper(const QString& version);
    // "uid:gid", empty pieces dropped; a missing or unreadable piece is 0.
    static std::pair<quint32, quint32> ownerIds(const QString& owner);
    // Octal, at most 0177777; anything else is 0644.
    static quint16 permissionBits(const QString& text);
    // Why a program may not be served by the helper, by the helper's own
    // rule (AdminClientRule.h); empty when it may.
    static QString clientRefusal(const QString& path);

Q_SIGNALS:
    void isHelperInstalledChanged();
    void alwaysUseAdminForSessionChanged();
    void checked();
    void installationEnded();

private:
    struct Installation;
    struct Request
    {
        QString op;
        QString selector;
        QCborArray arguments;
        QString failureText;
        QStringList auditArgs;
    };

    QCoro::Task<> checkHelperInstallation();
    QCoro::Task<QString> getHelperVersionIfInstalled();
    QCoro::Task<> retireHelper(QString version, bool insecure);
    QCoro::Task<> runInstallation(std::shared_ptr<Installation> installation);
    QCoro::Task<std::shared_ptr<HelperChannel>> getHelperProxy();
    QCoro::Task<> perform(Request request);
    static void accept(const HelperAnswer& answer, const QString& failureText);

    bool allowed() const;
    void scheduleAutoExitTimer();
    void autoExitTimerFired();
    void setHelperInstalled(bool installed);
    void setSwitch(bool on);
    void postChange();

    AdminModeServices m_services;
    bool m_isHelperInstalled = false;
    bool m_alwaysUseAdminForSession = false;
    bool m_checked = false;
    mutable std::optional<bool> m_canInstall;
    std::shared_ptr<HelperChannel> m_channel;
    std::shared_ptr<Installation> m_installation;
    QTimer m_autoExitTimer;
};
