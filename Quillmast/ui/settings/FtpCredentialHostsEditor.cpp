/*
 * Lets the user edit the allowed FTP hosts with a list, a text field and two buttons. The list
 * widget is the working copy: it is filled from the defaults once, at construction, and after a
 * change store writes all its rows back. The buttons follow the typed text and the selection
 * through updateButtons. The UserDefaults object is held by reference and must outlive the widget.
 */
#include "Quillmast/ui/settings/FtpCredentialHostsEditor.h"

#include "TessalCore/ftp/FTPCredentialGuard.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

FtpCredentialHostsEditor::FtpCredentialHostsEditor(UserDefaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_hosts(new QListWidget(this))
    , m_field(new QLineEdit(this))
    , m_allow(new QPushButton(QStringLiteral("Allow"), this))
    , m_remove(new QPushButton(QStringLiteral("Remove"), this))
{
    m_hosts->setObjectName(QStringLiteral("ftpAllowedHosts"));
    m_hosts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_hosts->setMaximumHeight(96);
    m_hosts->addItems(FTPCredentialGuard::allowedHosts(defaults));
    m_field->setPlaceholderText(QStringLiteral("Server host name, as in the connection"));

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_hosts, 0, 0, 1, 2);
    layout->addWidget(m_remove, 0, 2, Qt::AlignTop);
    layout->addWidget(m_field, 1, 0, 1, 2);
    layout->addWidget(m_allow, 1, 2);

    connect(m_allow, &QPushButton::clicked, this, &FtpCredentialHostsEditor::allowTypedHost);
    connect(m_field, &QLineEdit::returnPressed, this, &FtpCredentialHostsEditor::allowTypedHost);
    connect(m_remove, &QPushButton::clicked, this, &FtpCredentialHostsEditor::removeSelectedHosts);
    connect(m_field, &QLineEdit::textChanged, this, &FtpCredentialHostsEditor::updateButtons);
    connect(m_hosts, &QListWidget::itemSelectionChanged, this, &FtpCredentialHostsEditor::updateButtons);
    updateButtons();
}

void FtpCredentialHostsEditor::allowTypedHost()
{
    // The guard compares the host exactly as the connection names it, so
    // only the surrounding blanks of the typed text are dropped.
    const QString host = m_field->text().trimmed();
    if (host.isEmpty())
        return;
    // The match is exact and case-sensitive, so "Host" and "host" are two entries. A duplicate is
    // not stored again, but the field is still cleared, which disables Allow through textChanged.
    if (m_hosts->findItems(host, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty()) {
        m_hosts->addItem(host);
        store();
    }
    m_field->clear();
}

void FtpCredentialHostsEditor::removeSelectedHosts()
{
    // Deleting a QListWidgetItem also takes it out of its list, so store then sees only the rows
    // that remain.
    qDeleteAll(m_hosts->selectedItems());
    store();
    updateButtons();
}

void FtpCredentialHostsEditor::store()
{
    QStringList hosts;
    for (int row = 0; row < m_hosts->count(); ++row)
        hosts.append(m_hosts->item(row)->text());
    FTPCredentialGuard::setAllowedHosts(m_defaults, hosts);
}

void FtpCredentialHostsEditor::updateButtons()
{
    m_allow->setEnabled(!m_field->text().trimmed().isEmpty());
    m_remove->setEnabled(!m_hosts->selectedItems().isEmpty());
}
