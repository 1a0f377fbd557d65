/*
 * Builds a scrolling page of transfer settings, one method to a section, and connects its controls
 * straight to the stored settings. A section reads its start values through a TransferSettings
 * over m_defaults, and the handlers make a new one for each write, so the defaults are the state
 * they share. Popups carry the setting's value as item data, and the handlers read that data, not
 * the visible text. Nothing here listens for changes made elsewhere, so controls keep what they
 * showed when built until the user changes them.
 */
#include "Quillmast/ui/settings/TransfersSettingsPage.h"

#include "Quillmast/model/keyboard/KeyboardShortcutFormatter.h"
#include "Quillmast/model/keyboard/UsKeyCode.h"
#include "Quillmast/model/transfer/TransferSettings.h"
#include "Quillmast/ui/settings/FtpCredentialHostsEditor.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Each row has a layout of its own, so this fixed width is what lines the controls up in one
// column across the sections.
constexpr int labelWidth = 210;

QLabel* sectionHeader(const QString& text)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(13);
    label->setFont(font);
    return label;
}

QLabel* noteLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    // Fits the page at its starting size: 760 less the 20 margins on both sides leaves 720.
    label->setMaximumWidth(680);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, systemColor(SystemColor::secondaryLabel, palette));
    label->setPalette(palette);
    QFont font = label->font();
    font.setPointSize(11);
    label->setFont(font);
    return label;
}

// The holder is made without a parent; the page layout it is added to gives it one, and with it an
// owner. The trailing stretch keeps the control at its own width beside the label.
QWidget* row(const QString& text, QWidget* control)
{
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* label = new QLabel(text);
    label->setFixedWidth(labelWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBuddy(control);
    layout->addWidget(label);
    layout->addWidget(control);
    layout->addStretch();
    return holder;
}

// Selects the item whose data equals value. A value that matches no item shows the first one
// instead, and this isn't written back, because the popups' handlers listen for activated, which
// setCurrentIndex doesn't send.
void selectData(QComboBox* popup, const QVariant& value)
{
    const int index = popup->findData(value);
    popup->setCurrentIndex(index < 0 ? 0 : index);
}

// Only a first of 0 makes a difference: it puts "Unlimited", stored as 0, ahead of 1 to 10, which
// gives eleven items. With another first, such as 1, the list is 1 to 10; it doesn't start from
// that number.
QComboBox* countPopup(int first, int selected, const QString& objectName)
{
    auto* popup = new QComboBox;
    popup->setObjectName(objectName);
    if (first == 0)
        popup->addItem(QStringLiteral("Unlimited"), 0);
    for (int count = 1; count <= 10; ++count)
        popup->addItem(QString::number(count), count);
    selectData(popup, selected);
    return popup;
}

}  // namespace

TransfersSettingsPage::TransfersSettingsPage(UserDefaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
{
    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    // Keeps the sections together at the top when the viewport is taller than they are, rather
    // than spreading them out.
    page->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    page->setSpacing(10);
    page->setContentsMargins(20, 20, 20, 20);
    addConflictSection(page);
    page->addSpacing(8);
    addErrorsSection(page);
    page->addSpacing(8);
    addQueueSection(page);
    page->addSpacing(8);
    addSpeedSection(page);
    page->addSpacing(8);
    addPlainFtpSection(page);

    auto* scroll = new QScrollArea;
    // The content already has its layout and sections by now, as QScrollArea expects of a widget
    // it is given. The scroll area takes ownership of it.
    scroll->setWidget(content);
    // The content follows the viewport's width, so the notes wrap again when the window is
    // resized. This matters because the horizontal scroll bar is switched off below.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    resize(760, 500);
}

// Null if the popup has been destroyed, since the member is a QPointer.
QComboBox* TransfersSettingsPage::maxRetriesPopup() const
{
    return m_maxRetriesPopup;
}

void TransfersSettingsPage::addConflictSection(QVBoxLayout* page)
{
    TransferSettings settings(m_defaults);
    page->addWidget(sectionHeader(QStringLiteral("When an Item Already Exists")));

    auto* files = new QComboBox;
    files->setObjectName(QStringLiteral("fileConflictPolicy"));
    // The items come in the order of the policy list, with the raw value as data, so a title can
    // be reworded without touching what is stored.
    for (FileConflictPolicy policy : allFileConflictPolicies)
        files->addItem(title(policy), rawValue(policy));
    selectData(files, rawValue(settings.fileConflictPolicy()));
    // activated also comes when the user picks the item that is already current, so the setter may
    // be called with an unchanged value. Item data that isn't a known policy leaves the setting as
    // it was.
    connect(files, &QComboBox::activated, this, [this, files] {
        if (auto policy = fileConflictPolicyFromRaw(files->currentData().toString()))
            TransferSettings(m_defaults).setFileConflictPolicy(*policy);
    });
    page->addWidget(row(QStringLiteral("When a file already exists:"), files));

    auto* folders = new QComboBox;
    folders->setObjectName(QStringLiteral("folderConflictPolicy"));
    for (FolderConflictPolicy policy : allFolderConflictPolicies)
        folders->addItem(title(policy), rawValue(policy));
    selectData(folders, rawValue(settings.folderConflictPolicy()));
    // The lambda can hold the popup as a plain pointer because the popup is itself the sender: it
    // exists whenever the signal arrives.
    connect(folders, &QComboBox::activated, this, [this, folders] {
        if (auto policy = folderConflictPolicyFromRaw(folders->currentData().toString()))
            TransferSettings(m_defaults).setFolderConflictPolicy(*policy);
    });
    page->addWidget(row(QStringLiteral("When a folder already exists:"), folders));

    page->addWidget(noteLabel(QStringLiteral(
        "\"Ask\" shows the conflict dialog for each item, where \"Apply to all\" covers the rest of that "
        "copy or "
        "move. Merge copies a folder into the existing one: same-named files follow the file setting, and "
        "nothing "
        "already there is removed. Replace on a folder works as Overwrite does in the dialog.")));

    QCheckBox* resume = checkBox(QStringLiteral("Resume interrupted transfers"),
                                 settings.resumeInterruptedTransfers(), QStringLiteral("resumeInterrupted"));
    // Unlike activated, toggled is also sent when code changes the box. The stored state was set
    // in checkBox before this connection, so building the page writes nothing.
    connect(resume, &QCheckBox::toggled, this,
            [this](bool on) { TransferSettings(m_defaults).setResumeInterruptedTransfers(on); });
    page->addWidget(resume);
    page->addWidget(noteLabel(QStringLiteral(
        "When a large file copy fails or is cancelled, keep what was copied as \"name.qmpart\" and continue "
        "from "
        "there on Retry or the next copy of the same file. Works for local folders, mounted shares, SFTP and "
        "S3. "
        "On S3, the uploaded parts of an unfinished upload are billed but don't show in the bucket; "
        "Quillmast "
        "deletes them if the upload isn't finished within 7 days. Off: the partial file is removed.")));

    QCheckBox* normalize = checkBox(QStringLiteral("Use standard Unicode (NFC) names when uploading"),
                                    settings.normalizeUploadNames(), QStringLiteral("normalizeUploadNames"));
    connect(normalize, &QCheckBox::toggled, this,
            [this](bool on) { TransferSettings(m_defaults).setNormalizeUploadNames(on); });
    page->addWidget(normalize);
    page->addWidget(noteLabel(QStringLiteral(
        "macOS often stores accented and Greek letters in names as a base letter plus a separate accent. "
        "Linux "
        "servers keep those names exactly as sent, so links that spell the name the usual way don't find the "
        "file. With this on, names uploaded to SFTP, FTP, WebDAV, S3 and Rackspace use the standard composed "
        "form. Mounted shares and cloud drives handle this themselves.")));
}

void TransfersSettingsPage::addErrorsSection(QVBoxLayout* page)
{
    TransferSettings settings(m_defaults);
    page->addWidget(sectionHeader(QStringLiteral("Errors")));

    QCheckBox* autoRetry = checkBox(QStringLiteral("Automatically retry failed transfers"),
                                    settings.autoRetryEnabled(), QStringLiteral("autoRetry"));
    page->addWidget(autoRetry);
    m_maxRetriesPopup = countPopup(1, settings.maxRetries(), QStringLiteral("maxRetries"));
    // The start state has to be set by hand, because toggled isn't sent for the value the checkbox
    // was created with.
    m_maxRetriesPopup->setEnabled(settings.autoRetryEnabled());
    connect(m_maxRetriesPopup, &QComboBox::activated, this,
            [this] { TransferSettings(m_defaults).setMaxRetries(m_maxRetriesPopup->currentData().toInt()); });
    // Switching retries off only disables the popup; the chosen count stays stored and is still
    // selected when they are switched on again. The setting is written first, so it is kept even
    // when the popup is gone.
    connect(autoRetry, &QCheckBox::toggled, this, [this](bool on) {
        TransferSettings(m_defaults).setAutoRetryEnabled(on);
        if (m_maxRetriesPopup)
            m_maxRetriesPopup->setEnabled(on);
    });
    page->addWidget(row(QStringLiteral("Max retries per item:"), m_maxRetriesPopup));
    page->addWidget(noteLabel(QStringLiteral(
        "Network drops, timeouts and I/O hiccups are retried after a short pause (1, 2, 4, then 8 seconds) "
        "before an error is shown. Permission problems, missing files, full disks and cancelled transfers "
        "are "
        "never retried.")));
}

void TransfersSettingsPage::addQueueSection(QVBoxLayout* page)
{
    page->addWidget(sectionHeader(QStringLiteral("Queue")));
    // Counting from 0 offers "Unlimited", so that choice reaches the setter as 0.
    QComboBox* simultaneous = countPopup(0, TransferSettings(m_defaults).maxSimultaneousTransfers(),
                                         QStringLiteral("maxSimultaneous"));
    connect(simultaneous, &QComboBox::activated, this, [this, simultaneous] {
        TransferSettings(m_defaults).setMaxSimultaneousTransfers(simultaneous->currentData().toInt());
    });
    page->addWidget(row(QStringLiteral("Max. simultaneous transfers:"), simultaneous));
    // The Activity panel's key, written the way this desktop writes keys.
    const QString activityKey
        = KeyboardShortcutFormatter::chord(UsKeyCode::kA, ModifierFlags::command | ModifierFlags::option);
    page->addWidget(noteLabel(
        QStringLiteral(
            "Copies and moves beyond this number wait their turn and show as Queued in the Activity "
            "panel (%1), where they can be cancelled. Moves within the same disk are instant renames "
            "and never wait.")
            .arg(activityKey)));
}

void TransfersSettingsPage::addSpeedSection(QVBoxLayout* page)
{
    TransferSettings settings(m_defaults);
    page->addWidget(sectionHeader(QStringLiteral("Speed Limits")));

    QComboBox* upload = speedPopup(settings.uploadLimit());
    upload->setObjectName(QStringLiteral("uploadLimit"));
    // Limits are 64-bit numbers of bytes per second; reading the data with toInt would fail above
    // 2,147,483,647.
    connect(upload, &QComboBox::activated, this, [this, upload] {
        TransferSettings(m_defaults).setUploadLimit(upload->currentData().toLongLong());
    });
    page->addWidget(row(QStringLiteral("Limit uploads to:"), upload));

    QComboBox* download = speedPopup(settings.downloadLimit());
    download->setObjectName(QStringLiteral("downloadLimit"));
    connect(download, &QComboBox::activated, this, [this, download] {
        TransferSettings(m_defaults).setDownloadLimit(download->currentData().toLongLong());
    });
    page->addWidget(row(QStringLiteral("Limit downloads to:"), download));
    page->addWidget(noteLabel(QStringLiteral("Uploads go from this Mac to a server or network share; "
                                             "downloads come back. Copies between local folders "
                                             "use \"Throttle local copies to\" in General. The Throttle menu "
                                             "in a copy's progress window overrides "
                                             "these for that one operation.")));
}

void TransfersSettingsPage::addPlainFtpSection(QVBoxLayout* page)
{
    page->addWidget(sectionHeader(QStringLiteral("Plain FTP")));
    // No signal is connected for the editor: it gets the defaults itself, and this page hears
    // nothing back from it.
    auto* editor = new FtpCredentialHostsEditor(m_defaults);
    editor->setMaximumWidth(680);
    page->addWidget(editor);
    page->addWidget(noteLabel(QStringLiteral(
        "Files that look like keys or passwords (in .ssh or .aws, or named id_..., *.pem, *.key) are not "
        "uploaded over FTP without TLS, where anyone on the way can read them. Servers listed here are "
        "exempt; use their host name exactly as the connection gives it.")));
}

// A limit stored outside the list is shown as one more item, so it is kept.
QComboBox* TransfersSettingsPage::speedPopup(qint64 current)
{
    auto* popup = new QComboBox;
    for (const TransferSettings::SpeedLimitOption& option : TransferSettings::speedLimitOptions())
        popup->addItem(option.label, option.bytesPerSecond);
    int index = popup->findData(current);
    // selectData would fall back to the first item here and show a limit that isn't the stored
    // one. Instead, a current of 3000000 that is not among the options is added with that number
    // as its data, so picking it again writes the same limit.
    if (index < 0) {
        popup->addItem(formatByteCount(current) + QStringLiteral("/s"), current);
        // The new item was appended, so it is the last: with five options the count is now 6 and
        // the index 5.
        index = popup->count() - 1;
    }
    popup->setCurrentIndex(index);
    return popup;
}

// Sets the state before returning, so callers that connect toggled afterwards don't get a signal
// for the start value. The object name lets the box be found with findChild.
QCheckBox* TransfersSettingsPage::checkBox(const QString& title, bool on, const QString& objectName)
{
    auto* box = new QCheckBox(title);
    box->setObjectName(objectName);
    box->setChecked(on);
    return box;
}
