/*
 * Shows the bookmarks in a table and turns clicks and keys into calls on the store or on the two
 * callbacks given at construction. Key presses on the table pass through an event filter to
 * handleKey(), and those that reach the window itself go to the same method. Rows are plain
 * numbers into the store's list, so the model is reloaded after a change and row numbers are
 * checked again before a bookmark is opened.
 */
#include "Quillmast/ui/bookmarks/BookmarksWindow.h"

#include "Quillmast/model/bookmarks/BookmarkManager.h"
#include "Quillmast/ui/bookmarks/BookmarksListModel.h"
#include "Quillmast/ui/theme/SystemColors.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int kShortcutWidth = 30;
constexpr int kGap = 8;

// The name with its icon, and the shortcut right-aligned in its own column.
class BookmarkRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The row's background spans the shortcut too.
        QStyleOptionViewItem row = option;
        initStyleOption(&row, index);
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        // Only the background is drawn here, over the full width; the base class then paints icon
        // and name in a narrower rectangle.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &row, painter, option.widget);
        QStyleOptionViewItem named = option;
        // In a row from x = 0 to 349 the name's rectangle ends at 349 - 30 - 16 = 303.
        named.rect.setRight(option.rect.right() - kShortcutWidth - 2 * kGap);
        named.decorationSize = QSize(18, 18);
        QStyledItemDelegate::paint(painter, named, index);
        const QString shortcut = index.data(BookmarksListModel::shortcutTextRole).toString();
        if (shortcut.isEmpty())
            return;
        QRect area = option.rect;
        // In the same row the box runs from 281 to 341; the text is right-aligned, so a short one
        // stays clear of the name.
        area.setLeft(area.right() - kGap - kShortcutWidth * 2);
        area.setRight(option.rect.right() - kGap);
        // The view uses one painter for its cells, so the font and pen set here must not leak into
        // the next one.
        painter->save();
        QFont font = option.font;
        font.setPointSize(11);
        painter->setFont(font);
        painter->setPen(systemColor(SystemColor::tertiaryLabel));
        painter->drawText(area, Qt::AlignRight | Qt::AlignVCenter, shortcut);
        painter->restore();
    }
};

}  // namespace

BookmarksWindow::BookmarksWindow(BookmarkManager& store, QString currentPath, OnSelected onSelected,
                                 AddFolder addFolder, QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , m_store(store)
    , m_currentPath(std::move(currentPath))
    , m_onSelected(std::move(onSelected))
    , m_addFolder(std::move(addFolder))
    , m_model(new BookmarksListModel(store, this))
    , m_table(new QTableView(this))
    , m_addButton(new QPushButton(QStringLiteral("Add Current"), this))
    , m_removeButton(new QPushButton(QStringLiteral("Remove"), this))
{
    setWindowTitle(QStringLiteral("Bookmarks"));
    setObjectName(QStringLiteral("BookmarksWindow"));
    // Holders of a pointer to this window need a guarded one, since closing it ends its life.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(350, 400);
    setMinimumSize(250, 200);

    m_table->setModel(m_model);
    m_table->setItemDelegate(new BookmarkRowDelegate(m_table));
    m_table->horizontalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(28);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setDragEnabled(true);
    m_table->setAcceptDrops(true);
    m_table->setDropIndicatorShown(true);
    m_table->setDragDropMode(QAbstractItemView::DragDrop);
    // Drops are to go between rows, not replace the contents of one.
    m_table->setDragDropOverwriteMode(false);
    m_table->setDefaultDropAction(Qt::CopyAction);
    // The table has the focus and would otherwise use letters and digits for its own keyboard
    // search.
    m_table->installEventFilter(this);
    for (QPushButton* button : {m_addButton, m_removeButton})
        button->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_removeButton);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);

    // The buttons and the double-click act from the event loop, once the
    // click that started them has been handled; the row is read then.
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // Only the row number is kept: a model reset before the queued call would make the index
        // stale, while selectBookmark() checks the number again. The call is dropped if the window
        // is destroyed first.
        const int row = index.row();
        QMetaObject::invokeMethod(
            this, [this, row] { selectBookmark(row, false); }, Qt::QueuedConnection);
    });
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { addCurrentLocation(); }, Qt::QueuedConnection);
    });
    connect(m_removeButton, &QPushButton::clicked, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { removeSelected(); }, Qt::QueuedConnection);
    });
}

void BookmarksWindow::showCentered()
{
    // Without a parent the primary screen is used; with no screen at all the window is left where
    // it is.
    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_model->reload();
    show();
    raise();
    activateWindow();
    m_table->setFocus();
}

int BookmarksWindow::selectedRow() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    // The -1 for no selection is relied on: selectBookmark() and removeSelected() refuse it, and
    // selectByLetter() adds one to start at row 0.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void BookmarksWindow::selectRow(int row)
{
    const QModelIndex index = m_model->index(row, 0);
    m_table->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_table->scrollTo(index);
}

void BookmarksWindow::selectBookmark(int row, bool openInOtherPane)
{
    if (row < 0 || row >= m_store.bookmarks().size())
        return;
    // Copied before the callback runs, so a change to the store during it cannot alter the path.
    const QString path = m_store.bookmarks().at(row).path;
    // The modifier held now, whatever key or click brought us here.
    const bool otherPane
        = openInOtherPane || QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    if (m_onSelected)
        m_onSelected(path, otherPane);
    close();
}

void BookmarksWindow::addCurrentLocation()
{
    if (m_currentPath.isEmpty())
        return;
    if (m_addFolder)
        m_addFolder(m_currentPath);
    m_model->reload();
}

void BookmarksWindow::removeSelected()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    m_store.removeBookmark(row);
    // The reset also clears the selection, so another Remove does nothing until a row is selected
    // again.
    m_model->reload();
}

bool BookmarksWindow::openByShortcut(const QString& digit)
{
    const QList<Bookmark>& bookmarks = m_store.bookmarks();
    for (int row = 0; row < bookmarks.size(); ++row) {
        // A bookmark without a shortcut never equals a digit; if two share one, the first in the
        // list opens.
        if (bookmarks.at(row).shortcut == digit) {
            selectRow(row);
            selectBookmark(row, false);
            return true;
        }
    }
    return false;
}

void BookmarksWindow::selectByLetter(const QString& letter)
{
    const QList<Bookmark>& bookmarks = m_store.bookmarks();
    const int count = int(bookmarks.size());
    // The search starts below the selected row and wraps around. With five rows and row 3 selected
    // it tries 4, 0, 1, 2, 3, so repeating a letter steps through the matches and a lone match
    // stays selected. An empty list never reaches the modulo.
    const int start = selectedRow() + 1;
    for (int step = 0; step < count; ++step) {
        const int row = (start + step) % count;
        // The letter has to be lower case already, as handleKey() makes it.
        if (bookmarks.at(row).name.toLower().startsWith(letter)) {
            selectRow(row);
            return;
        }
    }
}

bool BookmarksWindow::handleKey(const QKeyEvent& key)
{
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        // With nothing selected this opens nothing, yet the key still counts as handled.
        selectBookmark(selectedRow(), false);
        return true;
    }
    if (key.key() == Qt::Key_Escape) {
        close();
        return true;
    }
    // The key's own character, whatever modifier is held: Alt+3 is a 3.
    QString character;
    if (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9)
        character = QChar(u'0' + (key.key() - Qt::Key_0));
    else if (key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z)
        character = QChar(u'a' + (key.key() - Qt::Key_A));
    else
        character = key.text().toLower();
    // Keys that give no single character, such as the arrows, are left to the table.
    if (character.size() != 1)
        return false;
    const QChar c = character.front();
    if (c.isDigit()) {
        // The result is ignored on purpose: a digit no bookmark has is still consumed and does not
        // start the table's search.
        openByShortcut(character);
        return true;
    }
    if (c.isLetter()) {
        selectByLetter(character);
        return true;
    }
    return false;
}

bool BookmarksWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress && handleKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void BookmarksWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys arrive here when the focus is on a button, for example, and that widget did not use
    // them.
    if (!handleKey(*event))
        QWidget::keyPressEvent(event);
}
