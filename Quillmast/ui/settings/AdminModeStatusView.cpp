/*
 * Shows one line of text about the privileged helper and a button that installs it. The state is
 * read from the manager when the view is built and again after an installation that went through.
 * A click starts the installation as a coroutine, and a failure goes to the prompter as an alert.
 * The view can be deleted while it waits, so a guarded pointer is checked before its members are
 * used again.
 */
#include "Quillmast/ui/settings/AdminModeStatusView.h"

#include "Quillmast/model/admin/AdminError.h"
#include "Quillmast/model/admin/AdminModeManager.h"
#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/ui/theme/SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

AdminModeStatusView::AdminModeStatusView(AdminModeManager& manager, UserPrompter& prompter, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_prompter(prompter)
    , m_statusLabel(new QLabel(this))
    , m_installButton(new QPushButton(QStringLiteral("Install Helper"), this))
{
    QFont font = m_statusLabel->font();
    font.setPointSize(12);
    m_statusLabel->setFont(font);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_statusLabel, 0, Qt::AlignVCenter);
    layout->addWidget(m_installButton, 0, Qt::AlignVCenter);
    layout->addStretch();
    connect(m_installButton, &QPushButton::clicked, this, [this] { installHelper(); });
    updateState();
}

// Text, colour and button follow from one reading of the manager, so the three cannot disagree.
void AdminModeStatusView::updateState()
{
    const bool installed = m_manager.isHelperInstalled();
    m_statusLabel->setText(installed ? QStringLiteral("Privileged helper installed \u2713")
                                     : QStringLiteral("Privileged helper not installed"));
    // palette() hands out a read-only reference, so the change is made in a copy and set back.
    QPalette colors = m_statusLabel->palette();
    colors.setColor(QPalette::WindowText, systemColor(installed ? SystemColor::systemGreen
                                                                : SystemColor::secondaryLabel,
                                                      palette()));
    m_statusLabel->setPalette(colors);
    m_installButton->setVisible(!installed);
}

QCoro::Task<> AdminModeStatusView::installHelper()
{
    QPointer<AdminModeStatusView> self(this);
    QString failure;
    try {
        auto installing = m_manager.installHelper();
        co_await installing;
    } catch (const AdminError& error) {
        failure = error.errorDescription();
    }
    // The guarded pointer turns null if the view was deleted during the wait; past this point
    // members and window() are used.
    if (!self)
        co_return;
    if (failure.isEmpty()) {
        updateState();
        co_return;
    }
    auto telling = showError(failure);
    co_await telling;
}

QCoro::Task<> AdminModeStatusView::showError(QString description)
{
    auto asking = m_prompter.ask(
        Alert::message(AlertStyle::warning, QStringLiteral("Installation Failed"), description, window()));
    co_await asking;
}
