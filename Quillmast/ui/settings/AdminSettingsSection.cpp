/*
 * Builds the admin rows of the settings and connects them to the admin manager, the user defaults
 * and the audit log. Clicks start coroutines that wait for the manager or the prompter, while the
 * manager's change signal and a finished installation both lead to updateAdminStatus(), which sets
 * the label, the install button and the session switch. The master switch and the auto-exit time
 * are stored in the defaults; the session switch goes to the manager and is not stored here. The
 * section can be closed during a wait, so its coroutines check a guarded pointer before touching
 * widgets.
 */
#include "Quillmast/ui/settings/AdminSettingsSection.h"

#include "Quillmast/model/admin/AdminAuditLog.h"
#include "Quillmast/model/admin/AdminError.h"
#include "Quillmast/model/admin/AdminModeManager.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/ui/settings/SettingsPageParts.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// One row of the auto-exit popup. A value of 0 seconds stands for Never.
struct AutoExitItem
{
    const char* title;
    qint64 seconds;
};

// The rows appear in this order. 600 has to stay among them for makeAutoExitPopup()'s fallback to
// show as "10 minutes" and not as an added "600 seconds" row.
constexpr AutoExitItem autoExitItems[]
    = {{"1 minute", 60}, {"5 minutes", 300}, {"10 minutes", 600}, {"30 minutes", 1800}, {"Never", 0}};

}  // namespace

// The defaults, manager and audit pointers are used here without a check, so they must be set.
// makeAutoExitPopup() runs in the initializer list and reads m_services, which therefore has to be
// declared before m_autoExitPopup. The widgets are made without a parent and get this one when
// their layouts join the column.
AdminSettingsSection::AdminSettingsSection(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_statusLabel(new QLabel)
    , m_installButton(new QPushButton(QStringLiteral("Install Helper")))
    , m_allowedCheckbox(new QCheckBox(QStringLiteral("Allow admin operations on this computer")))
    , m_alwaysUseAdminCheckbox(new QCheckBox(QStringLiteral("Always use Admin for this session")))
    , m_autoExitPopup(makeAutoExitPopup())
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(settingsparts::sectionTitle(QStringLiteral("Admin Mode")));
    column->addWidget(settingsparts::note(
        QStringLiteral("Admin mode allows file operations in protected directories like /etc, /usr, etc.")));

    QFont statusFont = m_statusLabel->font();
    statusFont.setPointSize(12);
    m_statusLabel->setFont(statusFont);
    m_statusLabel->setObjectName(QStringLiteral("adminStatusLabel"));
    m_installButton->setObjectName(QStringLiteral("installHelperButton"));
    auto* status = new QHBoxLayout;
    status->setSpacing(12);
    status->addWidget(m_statusLabel);
    status->addWidget(m_installButton);
    status->addStretch();
    column->addLayout(status);

    m_allowedCheckbox->setObjectName(AdminModeManager::allowedKey);
    m_allowedCheckbox->setChecked(AdminModeManager::allowed(*m_services.defaults));
    m_allowedCheckbox->setToolTip(
        QStringLiteral("Master switch. When off, no privileged operations or helper "
                       "installs are possible — useful on shared / kiosk computers."));
    column->addWidget(m_allowedCheckbox);
    m_alwaysUseAdminCheckbox->setObjectName(QStringLiteral("alwaysUseAdminForSession"));
    m_alwaysUseAdminCheckbox->setChecked(m_services.manager->alwaysUseAdminForSession());
    column->addWidget(m_alwaysUseAdminCheckbox);

    m_autoExitPopup->setToolTip(QStringLiteral(
        "With \"Always use Admin\" on, drop back to normal privileges after this long with no privileged "
        "operation. Never keeps Admin until you quit or untick it."));
    column->addWidget(settingsparts::labelled(QStringLiteral("Drop Admin after:"), m_autoExitPopup));

    const QString logPath = m_services.audit->path();
    column->addWidget(
        settingsparts::note(QStringLiteral("Every privileged operation is appended to %1 with an HMAC "
                                           "chain so post-hoc edits are detectable.")
                                .arg(QDir::toNativeSeparators(logPath))));
    auto* reveal = new QPushButton(QStringLiteral("Reveal Audit Log"));
    auto* verify = new QPushButton(QStringLiteral("Verify Chain"));
    reveal->setObjectName(QStringLiteral("revealAuditLog"));
    verify->setObjectName(QStringLiteral("verifyAuditLog"));
    auto* logButtons = new QHBoxLayout;
    logButtons->setSpacing(8);
    logButtons->addWidget(reveal);
    logButtons->addWidget(verify);
    logButtons->addStretch();
    column->addLayout(logButtons);

    // The lambdas drop the returned task, and the coroutine runs on without an owner; that is why
    // each one has to find out for itself whether the section still exists.
    connect(m_installButton, &QPushButton::clicked, this, [this] { installAdminHelper(); });
    // The clicked signal comes from the user and not from setChecked(), so the places that untick
    // a box in code do not call these handlers again.
    connect(m_allowedCheckbox, &QCheckBox::clicked, this, [this](bool on) { toggleAdminAllowed(on); });
    connect(m_alwaysUseAdminCheckbox, &QCheckBox::clicked, this,
            [this](bool on) { toggleAlwaysUseAdmin(on); });
    connect(m_autoExitPopup, &QComboBox::activated, this, &AdminSettingsSection::adminAutoExitChanged);
    connect(reveal, &QPushButton::clicked, this, &AdminSettingsSection::revealAuditLog);
    connect(verify, &QPushButton::clicked, this, [this] { verifyAuditLog(); });
    // The installation check may end after the page is built.
    connect(m_services.manager, &AdminModeManager::isHelperInstalledChanged, this,
            &AdminSettingsSection::updateAdminStatus);
    // The signal tells only of later changes, so the first state is read here.
    updateAdminStatus();
}

// Selects the row of the stored time. A stored 300 selects "5 minutes"; a stored 90 matches no
// row, so "90 seconds" is added at the end and selected. The user's own value is thus shown as it
// is and not replaced by a near one.
QComboBox* AdminSettingsSection::makeAutoExitPopup()
{
    auto* popup = new QComboBox;
    popup->setObjectName(AdminModeManager::autoExitSecondsKey);
    popup->setFixedWidth(130);
    // The conversion to an integer cuts the fraction, so 90.5 is treated as 90.
    const double stored = AdminModeManager::autoExitSeconds(*m_services.defaults);
    // A value no 64-bit integer holds shows as the default.
    const qint64 seconds = std::isfinite(stored) && std::abs(stored) < 9.0e18 ? qint64(stored) : 600;
    for (const AutoExitItem& item : autoExitItems) {
        popup->addItem(QString::fromLatin1(item.title), item.seconds);
        if (item.seconds == seconds)
            popup->setCurrentIndex(popup->count() - 1);
    }
    if (popup->findData(seconds) < 0) {
        popup->addItem(QString::number(seconds) + QStringLiteral(" seconds"), seconds);
        popup->setCurrentIndex(popup->count() - 1);
    }
    return popup;
}

// Without the helper the session switch is both disabled and unticked. The unticking changes just
// the box: it sends no clicked signal, so the manager is not called.
void AdminSettingsSection::updateAdminStatus()
{
    QPalette palette = m_statusLabel->palette();
    if (m_services.manager->isHelperInstalled()) {
        m_statusLabel->setText(QStringLiteral("Helper installed ✓"));
        palette.setColor(QPalette::WindowText, systemColor(SystemColor::systemGreen));
        m_installButton->hide();
        m_alwaysUseAdminCheckbox->setEnabled(true);
    } else {
        m_statusLabel->setText(QStringLiteral("Helper not installed"));
        palette.setColor(QPalette::WindowText, systemColor(SystemColor::secondaryLabel, palette));
        m_installButton->show();
        m_alwaysUseAdminCheckbox->setEnabled(false);
        m_alwaysUseAdminCheckbox->setChecked(false);
    }
    m_statusLabel->setPalette(palette);
}

QCoro::Task<> AdminSettingsSection::installAdminHelper()
{
    QPointer<AdminSettingsSection> self(this);
    // Stays empty on success and also when the user cancelled; a cancelled installation gives no
    // alert and merely reads the status again.
    std::optional<QString> failure;
    try {
        co_await m_services.manager->installHelper();
    } catch (const AdminError& error) {
        if (!error.isCancel())
            failure = error.errorDescription();
    }
    if (!self)
        co_return;
    if (failure)
        co_await warn(QStringLiteral("Installation Failed"), *failure);
    else if (self)
        self->updateAdminStatus();
}

// Turning the master switch off also ends a running admin session. Turning it on stores the
// setting and leaves the session switch as it is.
QCoro::Task<> AdminSettingsSection::toggleAdminAllowed(bool on)
{
    // Stored before the wait, so the setting holds even if the section is closed while the session
    // is being ended.
    m_services.defaults->set(AdminModeManager::allowedKey, on);
    if (on)
        co_return;
    QPointer<AdminSettingsSection> self(this);
    try {
        co_await m_services.manager->setAlwaysUseAdmin(false);
    } catch (const AdminError&) {
        // Turning the session off cannot be refused in a way worth telling.
    }
    // Runs after an AdminError as well, so the box ends unticked in both cases.
    if (self)
        self->m_alwaysUseAdminCheckbox->setChecked(false);
}

// The click has already changed the box when this runs. If the manager throws an AdminError, the
// box is unticked again, so it does not claim a session that was not granted.
QCoro::Task<> AdminSettingsSection::toggleAlwaysUseAdmin(bool on)
{
    QPointer<AdminSettingsSection> self(this);
    std::optional<QString> failure;
    // Kept apart from the failure text because a cancel has to untick the box too, but without an
    // alert.
    bool failed = false;
    try {
        co_await m_services.manager->setAlwaysUseAdmin(on);
    } catch (const AdminError& error) {
        failed = true;
        if (!error.isCancel())
            failure = error.errorDescription();
    }
    if (!self || !failed)
        co_return;
    m_alwaysUseAdminCheckbox->setChecked(false);
    if (failure)
        co_await warn(QStringLiteral("Admin Mode Failed"), *failure);
}

// Stores the seconds behind the chosen row, 0 for Never. A row without a number leaves the stored
// value alone.
void AdminSettingsSection::adminAutoExitChanged()
{
    bool isInteger = false;
    const qint64 seconds = m_autoExitPopup->currentData().toLongLong(&isInteger);
    if (isInteger)
        m_services.defaults->set(AdminModeManager::autoExitSecondsKey, seconds);
}

// Selects the log in the file manager when it exists. Before the first record there may be no file
// to select, so its folder is created if needed and opened instead.
void AdminSettingsSection::revealAuditLog()
{
    const QString path = m_services.audit->path();
    if (QFileInfo(path).isFile()) {
        m_services.reveal(path);
        return;
    }
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    m_services.openFolder(folder);
}

QCoro::Task<> AdminSettingsSection::verifyAuditLog()
{
    QPointer<AdminSettingsSection> self(this);
    // The count has two meanings: how many records matched when the check is ok, otherwise the
    // number of the record where it failed.
    const AdminAuditLog::Verification result = co_await m_services.audit->verify();
    // The alert below needs window(), so a section closed during the check shows no result.
    if (!self)
        co_return;
    Alert alert = result.ok
        ? Alert::message(AlertStyle::informational, QStringLiteral("Audit Log Verified"),
                         QStringLiteral("All %1 record%2 match the HMAC chain.")
                             .arg(result.count)
                             .arg(result.count == 1 ? QString() : QStringLiteral("s")),
                         window())
        : Alert::message(AlertStyle::warning, QStringLiteral("Audit Log Tampered"),
                         QStringLiteral("Verification failed at record %1. The HMAC chain is broken — "
                                        "the log has been edited or truncated since it was written.")
                             .arg(result.count),
                         window());
    co_await m_services.prompter->ask(std::move(alert));
}

// The texts are taken by value: they live in the coroutine's own frame and cannot dangle when the
// caller's strings go away.
QCoro::Task<> AdminSettingsSection::warn(QString title, QString text)
{
    Alert alert = Alert::message(AlertStyle::warning, title, text, window());
    co_await m_services.prompter->ask(std::move(alert));
}
