/*
 * Shows the shared drop stack and passes its files on. Buttons, keys and drops change the stack,
 * not the list; the stack's change notification then calls reload(), which rebuilds the rows, the
 * totals and the reveal action. That keeps the list in stack order, which removal by row number
 * depends on. Copy and move go through chooseDestination(), a coroutine that waits for a folder
 * and then calls the action handler.
 */
#include "Quillmast/ui/dropstack/DropstackPanel.h"

#include "Quillmast/model/access/SecurityScopedBookmarkManager.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/clipboard/ClipboardCodec.h"
#include "Quillmast/model/dropstack/DropstackManager.h"
#include "Quillmast/ui/clipboard/MimeDataFormats.h"
#include "Quillmast/ui/files/DesktopReveal.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QLabel* infoLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(11);
    label->setFont(font);
    // A palette role, not a fixed colour, lets the text follow the theme.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Uses the clipboard's decoder, so a drop understands the same formats as a paste. An empty result
// means the drag holds no local files, and the handlers below then leave it alone.
QStringList droppedPaths(const QMimeData* data)
{
    return ClipboardCodec::decode(MimeDataFormats::fromMimeData(data)).localPaths;
}

}  // namespace

DropstackPanel::DropstackPanel(DropstackManager& stack, UserPrompter& prompter, ActionHandler onAction,
                               QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , m_stack(stack)
    , m_prompter(prompter)
    , m_onAction(std::move(onAction))
    , m_list(new QListWidget(this))
    , m_countLabel(infoLabel(QStringLiteral("0 items"), this))
    , m_sizeLabel(infoLabel(QStringLiteral("0 bytes"), this))
    , m_copyButton(new QPushButton(QStringLiteral("Copy To\u2026"), this))
    , m_moveButton(new QPushButton(QStringLiteral("Move To\u2026"), this))
    , m_clearButton(new QPushButton(QStringLiteral("Clear"), this))
    , m_revealAction(new QAction(QStringLiteral("Show in File Manager"), this))
    , m_reveal([](const QString& path) { revealInDesktop(path); })
{
    setWindowTitle(QStringLiteral("Dropstack"));
    setObjectName(QStringLiteral("Dropstack"));
    resize(300, 400);
    setMinimumSize(200, 200);
    setAcceptDrops(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setAlternatingRowColors(true);
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setIconSize(QSize(16, 16));
    m_sizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Makes Qt build the context menu from the list's own actions, here the reveal action added
    // next.
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_list->addAction(m_revealAction);

    auto* info = new QHBoxLayout;
    info->setContentsMargins(4, 0, 4, 0);
    info->addWidget(m_countLabel);
    info->addWidget(m_sizeLabel);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_copyButton);
    buttons->addWidget(m_moveButton);
    buttons->addStretch();
    buttons->addWidget(m_clearButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(m_list, 1);
    layout->addLayout(info);
    layout->addLayout(buttons);

    connect(m_copyButton, &QPushButton::clicked, this,
            [this] { chooseDestination(FileOperationType::copy); });
    connect(m_moveButton, &QPushButton::clicked, this,
            [this] { chooseDestination(FileOperationType::move); });
    connect(m_clearButton, &QPushButton::clicked, this, [this] { m_stack.clear(); });
    connect(m_revealAction, &QAction::triggered, this, &DropstackPanel::revealFirst);
    // Changes made elsewhere arrive here as well, so the handlers in this class need not refresh
    // the list themselves.
    stack.center().addObserver(this, DropstackManager::dropstackDidChange, nullptr,
                               [this](const Notification&) { reload(); });
    // The stack may already hold items when the panel is made, and no notification would come for
    // those.
    reload();
}

QString DropstackPanel::countText(int count)
{
    return count == 1 ? QStringLiteral("1 item") : QString::number(count) + QStringLiteral(" items");
}

void DropstackPanel::toggle()
{
    if (isVisible()) {
        hide();
        return;
    }
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = over ? over->geometry() : screen()->availableGeometry();
    QRect frame = geometry();
    // Moves the frame without resizing it. A 300 by 400 panel over a 1000 by 800 window at (100,
    // 100) gets its top left corner at (450, 300).
    frame.moveCenter(area.center());
    move(frame.topLeft());
    reload();
    show();
    // A window that is shown may still lie behind others or lack the focus; the panel needs the
    // focus for its Delete and Escape keys.
    raise();
    activateWindow();
}

void DropstackPanel::reload()
{
    static const QFileIconProvider icons;
    // Rebuilding from nothing also drops the selection, so no selected row number outlives the
    // items it was taken from.
    m_list->clear();
    for (const DropstackItem& item : m_stack.items()) {
        // The icon is asked for by kind, not by path, so drawing a row does not touch the file,
        // which may be on a slow disk or gone.
        const QIcon icon = icons.icon(item.isDirectory ? QAbstractFileIconProvider::Folder
                                                       : QAbstractFileIconProvider::File);
        // Two lines: the name, then the folder that holds it, which tells items of the same name
        // apart.
        auto* row = new QListWidgetItem(icon,
                                        PathCodec::displayText(item.name) + QLatin1Char('\n')
                                            + PathCodec::displayText(LocalPath::parent(item.path)));
        row->setToolTip(PathCodec::displayText(item.path));
        m_list->addItem(row);
    }
    m_countLabel->setText(countText(m_stack.count()));
    m_sizeLabel->setText(formatByteCount(m_stack.totalSize()));
    m_revealAction->setEnabled(m_stack.count() > 0);
}

void DropstackPanel::revealFirst()
{
    const QStringList paths = m_stack.paths();
    if (!paths.isEmpty())
        m_reveal(paths.first());
}

QCoro::Task<> DropstackPanel::chooseDestination(FileOperationType operation)
{
    // The panel can be destroyed while the folder chooser is open, so this guard is tested before
    // members are used again.
    QPointer<DropstackPanel> self(this);
    // Items added while the chooser is open are not part of this action.
    const QStringList paths = m_stack.paths();
    if (paths.isEmpty())
        co_return;
    FolderRequest request;
    request.title = QStringLiteral("Choose destination for ") + QString::number(paths.size())
        + QStringLiteral(" item(s)");
    request.parentWindow = this;
    auto choosing = m_prompter.chooseFolder(request);
    const std::optional<QString> destination = co_await choosing;
    // A cancelled chooser gives no destination. The stack and the handler are then left untouched.
    if (!self || !destination)
        co_return;
    // Just a copy has its folder bookmarked, and that happens before the handler is told. The
    // manager set with setFolderAccess() is used, or the shared one if none was set.
    if (operation == FileOperationType::copy)
        (m_folderAccess ? *m_folderAccess : SecurityScopedBookmarkManager::shared())
            .createBookmark(*destination);
    // The stack keeps its items here, after a move as well as after a copy.
    if (m_onAction)
        m_onAction(operation, paths, *destination);
}

void DropstackPanel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace: {
        // The rows are gathered first and removed in one call, because the numbers shift: with
        // rows 1 and 2 selected, removing row 1 alone would turn row 2 into row 1. Each change to
        // the stack may also rebuild the list and clear the selection being read.
        QList<int> rows;
        for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
            rows.append(index.row());
        if (!rows.isEmpty())
            m_stack.removeAt(rows);
        event->accept();
        return;
    }
    case Qt::Key_Escape:
        hide();
        event->accept();
        return;
    default: QWidget::keyPressEvent(event);
    }
}

void DropstackPanel::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag that is not accepted on entering gets no move events from Qt, so dragMoveEvent() can
    // accept without decoding the data again.
    if (droppedPaths(event->mimeData()).isEmpty())
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DropstackPanel::dragMoveEvent(QDragMoveEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DropstackPanel::dropEvent(QDropEvent* event)
{
    const QStringList paths = droppedPaths(event->mimeData());
    if (paths.isEmpty())
        return;
    for (const QString& path : paths)
        m_stack.add(path);
    // Reports a copy even if the source proposed a move. The stack takes just the paths, and a
    // source told of a move might delete the files they point to.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
