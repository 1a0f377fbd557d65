/*
 * Browses local folders without reading the disk on the UI thread. Every move, by key, double
 * click or from outside, goes through showFolder(), which switches the shown path at once and
 * starts list(); that reads the folder on the I/O pool and fills the rows when it resumes. Rows
 * display readable text but carry the exact path, and navigation uses only the latter.
 */
#include "Quillmast/ui/alerts/FolderChooser.h"

#include "Quillmast/model/async/Background.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/NaturalCompare.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalProvider.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// The folders in path, links to folders included, in name order.
std::vector<FileItem> foldersIn(const QString& path)
{
    std::vector<FileItem> items = LocalProvider(QStringLiteral("/")).ls(path, true).drain();
    std::erase_if(items, [](const FileItem& item) { return !item.isDirectory(); });
    std::sort(items.begin(), items.end(),
              [](const FileItem& a, const FileItem& b) { return naturalCompare(a.name(), b.name()) < 0; });
    return items;
}

}  // namespace

FolderChooser::FolderChooser(const QString& title, const QString& acceptLabel, const QString& startFolder,
                             QWidget* parent)
    : QDialog(parent)
    , m_location(new QLabel(this))
    , m_folders(new QListWidget(this))
    , m_failure(new QLabel(this))
{
    setWindowTitle(title);
    m_location->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_failure->setWordWrap(true);
    m_failure->hide();
    // The list has the focus and handles keys itself, so they have to be caught before they reach
    // it.
    m_folders->installEventFilter(this);
    connect(m_folders, &QListWidget::itemDoubleClicked, this, &FolderChooser::openHighlighted);

    auto* buttons = new QDialogButtonBox(this);
    m_accept = buttons->addButton(acceptLabel, QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    // Return opens the highlighted folder; only Ctrl+Return or the button chooses.
    for (QAbstractButton* button : buttons->buttons()) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and would react to
        // Return.
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setAutoDefault(false);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &FolderChooser::choose);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_location);
    layout->addWidget(m_folders);
    layout->addWidget(m_failure);
    layout->addWidget(buttons);
    resize(480, 420);
    m_folders->setFocus();
    showFolder(startFolder);
}

void FolderChooser::showFolder(const QString& path, const QString& highlight)
{
    // Set before the listing arrives, so choosing while it is still running, or after it failed,
    // yields the new path and not the previous one.
    m_folder = path;
    m_location->setText(PathCodec::displayText(path));
    m_folders->clear();
    m_failure->hide();
    // With the counter at 1, a second call starts listing 2; when listing 1 then comes back, it no
    // longer matches and leaves the rows alone.
    list(path, highlight, ++m_generation);
}

// The arguments are taken by value because the coroutine outlives the call that started it, and
// references could dangle after the first suspension.
QCoro::Task<> FolderChooser::list(QString path, QString highlight, int generation)
{
    const QPointer<FolderChooser> self(this);
    std::vector<FileItem> folders;
    QString failure;
    try {
        auto listing = onIoPool([path] { return foldersIn(path); });
        folders = co_await listing;
    } catch (const TessalError& error) {
        // The rows stay empty and the message takes their place, but only after the check below,
        // so an outdated failure is not shown either.
        failure = error.errorDescription();
    }
    // The dialog may have been deleted during the wait, so self is tested before any member is
    // read.
    if (!self || generation != m_generation)
        co_return;
    for (const FileItem& folder : folders) {
        auto* row = new QListWidgetItem(PathCodec::displayText(folder.name()), m_folders);
        row->setData(Qt::UserRole, folder.path());
        if (folder.name() == highlight)
            m_folders->setCurrentItem(row);
    }
    // Covers an empty highlight and one that is not in the listing; an empty folder leaves no
    // current row.
    if (!m_folders->currentItem() && m_folders->count() > 0)
        m_folders->setCurrentRow(0);
    m_failure->setText(failure);
    m_failure->setVisible(!failure.isEmpty());
    Q_EMIT folderShown();
}

void FolderChooser::openHighlighted()
{
    if (const QListWidgetItem* row = m_folders->currentItem())
        showFolder(row->data(Qt::UserRole).toString());
}

void FolderChooser::openParent()
{
    const QString parent = LocalPath::parent(m_folder);
    // Going up from /srv/data shows /srv with data highlighted; at the top nothing happens.
    if (!parent.isEmpty() && parent != m_folder)
        showFolder(parent, LocalPath::lastComponent(m_folder));
}

void FolderChooser::choose()
{
    Q_EMIT folderChosen(m_folder);
    accept();
}

bool FolderChooser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_folders || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* press = static_cast<QKeyEvent*>(event);
    const bool ctrl = press->modifiers() & Qt::ControlModifier;
    switch (press->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: ctrl ? choose() : openHighlighted(); return true;
    case Qt::Key_Right: openHighlighted(); return true;
    case Qt::Key_Left:
    case Qt::Key_Backspace: openParent(); return true;
    // Up and Down go on to the list, and Escape to the dialog, which rejects.
    default: return false;
    }
}
