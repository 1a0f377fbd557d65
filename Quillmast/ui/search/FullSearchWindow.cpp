/*
 * Lets the user type a query, runs it through the search engine and lists the hits, which can be
 * opened, sent to a pane or saved as a named search. The controls are the only store of the
 * options: doSearch reads them afresh and hands them to the engine. Results come back by polling,
 * as a timer that runs while the window is shown makes updateUI copy the engine's state into the
 * table. Table row n stands for the engine's result n, and the actions on a row rely on that.
 * Opening or sending hits calls back to the owner and then closes the window, which deletes it.
 */
#include "Quillmast/ui/search/FullSearchWindow.h"

#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/search/SavedSearchManager.h"
#include "Quillmast/model/search/SearchEngine.h"
#include "Quillmast/model/search/SearchHistory.h"
#include "Quillmast/model/search/SearchLog.h"
#include "Quillmast/ui/search/SearchResultActions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

namespace {

// 100 ms: the engine publishes every hit; the window redraws at this pace.
constexpr int kFollowInterval = 100;
constexpr int kRowHeight = 36;

struct ModeSegment
{
    const char* label;
    SearchMode mode;
    const char* tooltip;
};

// The order is part of the contract: selectedMode, applySavedSearch and the initial choice in
// buildControls use the positions 0, 1 and 2 as numbers, so a reordering or a new entry has to be
// carried over to them.
constexpr ModeSegment kModes[] = {
    {"Spotlight", SearchMode::spotlight, "Fast metadata search (requires Spotlight indexing)"},
    {"Deep", SearchMode::deep, "Recursive file/folder search (works on all volumes)"},
    {"Hybrid", SearchMode::hybrid, "Spotlight first, then deep content search"},
};

// Cuts at the last slash and keeps the root as a folder: "/a/b.txt" gives "/a", "/b.txt" gives
// "/", and a bare "b.txt" gives an empty string.
QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QLabel* smallLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(11);
    label->setFont(font);
    // A palette role instead of a fixed colour, so the label follows a change of theme.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Blocks in the dialog's own event loop until it is answered. Cancelling gives nullopt, while
// accepting an empty field gives an empty string, so the caller has to test for both.
std::optional<QString> askNameWithDialog(QWidget* parent, const QString& prefill)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Save Search"));
    dialog.setLabelText(QStringLiteral(
        "Enter a name for this saved search. It will appear in the sidebar's Saved Searches section."));
    dialog.setTextValue(prefill);
    dialog.setOkButtonText(QStringLiteral("Save"));
    dialog.setCancelButtonText(QStringLiteral("Cancel"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

// A hit, and for an entry of an archive the archive's local path.
struct SentHit
{
    FileItem item;
    // Empty for a hit outside any archive; withArchiveFiles tells the two kinds apart by this
    // alone.
    QString archivePath;
};

// Each archive whose entries were hit as its own file, where its first
// entry stood; an archive gone since the search is left out. Blocking.
QList<FileItem> withArchiveFiles(const std::vector<SentHit>& hits)
{
    // The order of the hits is kept: a.txt, an entry of docs.zip, b.txt and a second entry of
    // docs.zip become a.txt, docs.zip, b.txt.
    QList<FileItem> items;
    QSet<QString> archives;
    for (const SentHit& hit : hits) {
        if (hit.archivePath.isEmpty()) {
            items.append(hit.item);
            continue;
        }
        if (archives.contains(hit.archivePath))
            continue;
        // Noted before the file is read, so an archive that fails is tried once and not again for
        // each of its further hits.
        archives.insert(hit.archivePath);
        try {
            items.append(FileItem::from(hit.archivePath));
        } catch (...) {
            qCDebug(lcSearch) << "left out:" << hit.archivePath << UserFacingError::ofCurrent().description;
            // Nothing of it is left to act on.
        }
    }
    return items;
}

}  // namespace

// The engine, the history and the timer are children of the window and go with it. The engine has
// to exist before buildControls, which connects the Cancel button to it, and the controls have to
// exist before buildLayout arranges them and before the signals, keys and event filter below are
// attached.
FullSearchWindow::FullSearchWindow(QString searchPath, std::shared_ptr<TessalProvider> provider,
                                   ResultSelected onResultSelected, SendResults onSendResultsToPane,
                                   UserDefaults& defaults, QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , m_searchPath(std::move(searchPath))
    , m_provider(std::move(provider))
    , m_onResultSelected(std::move(onResultSelected))
    , m_onSendResultsToPane(std::move(onSendResultsToPane))
    , m_askName(askNameWithDialog)
    , m_engine(new SearchEngine(this))
    , m_history(new SearchHistory(defaults, this))
    , m_following(new QTimer(this))
{
    setWindowTitle(QStringLiteral("Search Files"));
    // Closing deletes the window later, from the event loop: the rest of a method that calls
    // close() still runs on a live object, but work that resumes afterwards has to check that the
    // window is still there.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(700, 550);
    setMinimumSize(500, 400);
    buildControls();
    buildLayout();
    m_actions = new SearchResultActions(*this);
    m_results->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_results, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The row is -1 when the click falls on no row, so prepare is also called without a hit
        // under the pointer.
        m_actions->prepare(m_results->indexAt(at).row());
        m_actions->menu()->popup(m_results->viewport()->mapToGlobal(at));
    });
    m_following->setInterval(kFollowInterval);
    connect(m_following, &QTimer::timeout, this, &FullSearchWindow::updateUI);
    addToggleKey(QKeySequence(Qt::CTRL | Qt::Key_E), m_regex);
    addToggleKey(QKeySequence(Qt::CTRL | Qt::Key_Slash), m_caseSensitive);
    m_searchField->installEventFilter(this);
}

// Window shortcuts, so they act wherever the focus is in the window.
void FullSearchWindow::addToggleKey(const QKeySequence& keys, QCheckBox* box)
{
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, box] { toggleAndSearch(box); });
    // eventFilter looks keys up in this list, so each shortcut added here is also kept from the
    // query field.
    m_toggleKeys.append(keys);
}

// The query field would take Ctrl+E as the end of its line and keep it
// from the window: it leaves the toggle keys to their shortcuts.
bool FullSearchWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_searchField && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Returning true withholds the event from the field without accepting it, so the key goes
        // on to be matched against the shortcuts.
        if (m_toggleKeys.contains(QKeySequence(key->keyCombination())))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

FullSearchWindow::~FullSearchWindow() = default;

void FullSearchWindow::buildControls()
{
    m_searchField = new QLineEdit(this);
    m_searchField->setPlaceholderText(QStringLiteral("Enter search query..."));
    m_searchField->setClearButtonEnabled(true);
    // The search is put off to the next turn of the event loop, so the key press is fully handled
    // first. The field passes Return on to the window, and keyPressEvent then still sees the state
    // from before the search.
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] {
        // Ctrl+Return sends the hits to the other pane instead.
        if (!(QApplication::keyboardModifiers() & Qt::ControlModifier))
            QTimer::singleShot(0, this, &FullSearchWindow::doSearch);
    });
    m_modeControl = new QComboBox(this);
    for (const ModeSegment& segment : kModes) {
        m_modeControl->addItem(QString::fromLatin1(segment.label));
        m_modeControl->setItemData(m_modeControl->count() - 1, QString::fromLatin1(segment.tooltip),
                                   Qt::ToolTipRole);
    }
    // Position 1 is Deep, the mode that needs no index.
    m_modeControl->setCurrentIndex(1);
    m_contentSearch = new QCheckBox(QStringLiteral("Search file contents"), this);
    m_contentSearch->setToolTip(
        QStringLiteral("Also finds text inside PDF, Word, Excel, PowerPoint and OpenDocument files"));
    m_caseSensitive = new QCheckBox(QStringLiteral("Case sensitive"), this);
    m_caseSensitive->setToolTip(QStringLiteral("Ctrl+/ to toggle"));
    m_regex = new QCheckBox(QStringLiteral("Regex"), this);
    m_regex->setToolTip(QStringLiteral("Ctrl+E to toggle"));
    m_searchArchives = new QCheckBox(QStringLiteral("Search in archives"), this);
    m_searchArchives->setToolTip(
        QStringLiteral("Search file names within ZIP, RAR, and other archive files"));
    m_archiveContent = new QCheckBox(QStringLiteral("Search archive contents"), this);
    m_archiveContent->setToolTip(QStringLiteral("Also search text content within archive files (slower)"));
    m_archiveContent->setEnabled(false);
    // Content search inside archives makes sense only with archive search on. Clearing the box as
    // well as disabling it matters, because options() reads the check mark and not whether the box
    // is enabled.
    connect(m_searchArchives, &QCheckBox::toggled, this, [this](bool on) {
        m_archiveContent->setEnabled(on);
        if (!on)
            m_archiveContent->setChecked(false);
    });
    m_fileTypeField = new QLineEdit(this);
    m_fileTypeField->setPlaceholderText(QStringLiteral("e.g. cpp,txt,md (leave empty for all)"));
    m_fileTypeField->setMinimumWidth(200);
    m_pathLabel = smallLabel(QStringLiteral("Searching in: ") + m_searchPath, this);
    m_progress = new QProgressBar(this);
    // An empty range makes the bar a busy indicator, as the total amount of work is not known.
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(60);
    m_progress->setTextVisible(false);
    m_progress->hide();
    m_saveButton = new QPushButton(QStringLiteral("Save\u2026"), this);
    m_saveButton->setToolTip(
        QStringLiteral("Save the current query and options as a named search in the sidebar"));
    // Saving opens a modal dialog; the delay lets the button finish its click before that nested
    // event loop starts.
    connect(m_saveButton, &QPushButton::clicked, this,
            [this] { QTimer::singleShot(0, this, &FullSearchWindow::doSaveSearch); });
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->hide();
    connect(m_cancelButton, &QPushButton::clicked, m_engine, &SearchEngine::cancel);
    m_searchButton = new QPushButton(QStringLiteral("Search"), this);
    connect(m_searchButton, &QPushButton::clicked, this,
            [this] { QTimer::singleShot(0, this, &FullSearchWindow::doSearch); });
    m_results = new QTableWidget(0, 4, this);
    m_results->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Name"), QStringLiteral("Path"), QStringLiteral("Match")});
    m_results->setAlternatingRowColors(true);
    m_results->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at a time, and sorting stays off as it is by default: doSelectResult uses the row
    // number as an index into the engine's results, and a sorted table would open the wrong hit.
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_results->verticalHeader()->hide();
    m_results->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_results->setColumnWidth(0, 24);
    m_results->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_results->setColumnWidth(1, 200);
    m_results->setColumnWidth(2, 250);
    m_results->setColumnWidth(3, 200);
    // Opening a hit closes this window, so it waits until the table is done with its own mouse
    // event.
    connect(m_results, &QTableWidget::cellDoubleClicked, this,
            [this] { QTimer::singleShot(0, this, &FullSearchWindow::doSelectResult); });
    m_statusLabel = smallLabel(QStringLiteral("Ready to search"), this);
    m_errorLabel = smallLabel(QString(), this);
    m_errorLabel->setWordWrap(true);
    // Messages may quote paths or patterns; as plain text, characters such as "<" are shown and
    // not read as markup.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setForegroundRole(QPalette::WindowText);
    m_errorLabel->hide();
}

void FullSearchWindow::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    auto* queryRow = new QHBoxLayout;
    queryRow->setSpacing(12);
    queryRow->addWidget(m_searchField, 1);
    queryRow->addWidget(m_modeControl);
    layout->addLayout(queryRow);
    layout->addSpacing(4);
    auto* optionRow = new QHBoxLayout;
    optionRow->setSpacing(16);
    for (QWidget* box : {m_contentSearch, m_caseSensitive, m_regex})
        optionRow->addWidget(box);
    optionRow->addStretch();
    layout->addLayout(optionRow);
    auto* archiveRow = new QHBoxLayout;
    archiveRow->setSpacing(16);
    archiveRow->addWidget(m_searchArchives);
    archiveRow->addWidget(m_archiveContent);
    archiveRow->addStretch();
    layout->addLayout(archiveRow);
    auto* typeRow = new QHBoxLayout;
    typeRow->setSpacing(8);
    typeRow->addWidget(smallLabel(QStringLiteral("File types:"), this));
    typeRow->addWidget(m_fileTypeField);
    typeRow->addStretch();
    layout->addLayout(typeRow);
    auto* pathRow = new QHBoxLayout;
    pathRow->setSpacing(8);
    pathRow->addWidget(m_pathLabel, 1);
    pathRow->addSpacing(16);
    // The list's type is spelled out because its elements are pointers to different widget
    // classes, from which no common type is deduced.
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_progress, m_saveButton, m_cancelButton, m_searchButton})
        pathRow->addWidget(control);
    layout->addLayout(pathRow);
    layout->addSpacing(4);
    layout->addWidget(m_results, 1);
    layout->addWidget(m_statusLabel);
    layout->addWidget(m_errorLabel);

    // Neighbours are linked pair by pair, so ten widgets take nine calls, and a widget added to
    // this array joins the chain at its place. Save and Cancel are not part of the sequence set
    // here.
    QWidget* order[] = {m_searchField,    m_modeControl,    m_contentSearch, m_caseSensitive, m_regex,
                        m_searchArchives, m_archiveContent, m_fileTypeField, m_searchButton,  m_results};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

// Starts no search: the new path is used by the next doSearch, and the hits already listed stay.
void FullSearchWindow::updateSearchPath(const QString& path)
{
    m_searchPath = path;
    m_pathLabel->setText(QStringLiteral("Searching in: ") + path);
}

// Puts the saved values into the controls first, because doSearch reads its query and options from
// there. The two archive boxes are left as they are, since a saved search carries nothing for
// them.
void FullSearchWindow::applySavedSearch(const SavedSearch& search)
{
    m_searchField->setText(search.query);
    m_caseSensitive->setChecked(search.caseSensitive);
    m_regex->setChecked(search.useRegex);
    m_contentSearch->setChecked(search.contentSearch);
    // Written in the form fileTypes() parses, so "cpp" and "h" become "cpp,h" and come back as the
    // same two.
    m_fileTypeField->setText(search.fileTypes.join(QLatin1Char(',')));
    const std::optional<SearchMode> mode = SearchModes::fromRawValue(search.mode);
    // A stored mode that is not recognised gives nullopt, which equals neither value and so ends
    // at position 0, Spotlight.
    m_modeControl->setCurrentIndex(mode == SearchMode::hybrid ? 2 : mode == SearchMode::deep ? 1 : 0);
    doSearch();
}

// A blank field gives nullopt, meaning no filter. Otherwise the pieces are trimmed and lowercased
// and the empty ones dropped: " CPP, txt,," gives "cpp" and "txt". A field of commas alone gives
// an empty list, not nullopt.
std::optional<QStringList> FullSearchWindow::fileTypes(const QString& field)
{
    if (field.trimmed().isEmpty())
        return std::nullopt;
    QStringList pieces;
    for (const QString& piece : field.split(QLatin1Char(','))) {
        const QString type = piece.trimmed().toLower();
        if (!type.isEmpty())
            pieces.append(type);
    }
    return pieces;
}

SearchMode FullSearchWindow::selectedMode() const
{
    switch (m_modeControl->currentIndex()) {
    case 2: return SearchMode::hybrid;
    case 1: return SearchMode::deep;
    // Also covers -1, the index of a box with nothing chosen.
    default: return SearchMode::spotlight;
    }
}

ExtendedSearchOptions FullSearchWindow::options() const
{
    ExtendedSearchOptions options;
    options.caseSensitive = m_caseSensitive->isChecked();
    options.contentSearch = m_contentSearch->isChecked();
    options.useRegex = m_regex->isChecked();
    // A blank field leaves the default of the options untouched; otherwise the set drops types
    // entered twice.
    if (const std::optional<QStringList> types = fileTypes(m_fileTypeField->text()))
        options.fileTypes = QSet<QString>(types->begin(), types->end());
    options.searchInArchives = m_searchArchives->isChecked();
    options.archiveContentSearch = m_archiveContent->isChecked();
    return options;
}

// The common end of the button, the Return key, the toggle keys and saved searches. It returns
// without touching the table: hits appear when the timer next calls updateUI.
void FullSearchWindow::doSearch()
{
    const QString query = m_searchField->text().trimmed();
    if (query.isEmpty()) {
        QApplication::beep();
        return;
    }
    m_engine->search(query, m_searchPath, selectedMode(), options(), m_provider);
}

void FullSearchWindow::doSelectResult()
{
    const int row = m_results->currentRow();
    // The table trails the engine by up to one timer interval, and a double click gets here
    // through the event loop, so the row may no longer have a result behind it. With no current
    // row the index is -1.
    if (row < 0 || std::size_t(row) >= m_engine->results().size())
        return;
    // A reference into the engine's own list, so nothing before its last use below may change the
    // results.
    const SearchResult& result = m_engine->results()[std::size_t(row)];
    m_history->addEntry(m_engine->currentQuery(), m_searchPath, m_engine->searchMode(),
                        qint64(m_engine->results().size()));
    // An archive hit's path ("docs.zip:/src/main.c") names no file: the
    // pane opens the archive at the entry.
    const std::optional<SearchEngine::ArchiveLocation> archive = m_engine->archiveLocation(result);
    if (archive)
        takeBackFromArchive(archive->archivePath, archive->entryPath);
    else
        takeBack(result.item().path());
}

// Without a receiver for archive entries the archive itself is handed over, so the user still
// lands at the right file, though not at the entry. The window closes in either case.
void FullSearchWindow::takeBackFromArchive(const QString& archivePath, const QString& entryPath)
{
    if (m_onArchiveEntrySelected)
        m_onArchiveEntrySelected(archivePath, entryPath);
    else if (m_onResultSelected)
        m_onResultSelected(archivePath);
    close();
}

void FullSearchWindow::takeBack(const QString& path)
{
    if (m_onResultSelected)
        m_onResultSelected(path);
    // Comes after the callback, so the receiver runs while the window is still open.
    close();
}

// Without archive hits the whole sending happens within the call. Otherwise the archives have to
// be looked up on disk, which may block, so that part runs on the I/O pool and the sending follows
// when it is done.
QCoro::Task<> FullSearchWindow::sendAllResultsToPane()
{
    if (m_engine->results().empty() || !m_onSendResultsToPane) {
        QApplication::beep();
        co_return;
    }
    // Copied out of the engine, so the pool works on its own data and a new search meanwhile
    // cannot change it.
    std::vector<SentHit> hits;
    bool inArchives = false;
    for (const SearchResult& result : m_engine->results()) {
        const std::optional<SearchEngine::ArchiveLocation> archive = m_engine->archiveLocation(result);
        inArchives = inArchives || archive.has_value();
        hits.push_back({result.item(), archive ? archive->archivePath : QString()});
    }
    if (!inArchives) {
        QList<FileItem> items;
        for (const SentHit& hit : hits)
            items.append(hit.item);
        send(std::move(items));
        co_return;
    }
    // The user may close the window during the wait, which deletes it; after the co_await, members
    // may be touched only if this pointer is still set.
    QPointer<FullSearchWindow> self(this);
    auto reading = onIoPool([hits = std::move(hits)] { return withArchiveFiles(hits); });
    QList<FileItem> items = co_await reading;
    if (self)
        send(std::move(items));
}

// Expects the callback to be set, which sendAllResultsToPane checks before it gets here. The
// provider and the search path go along with the items.
void FullSearchWindow::send(QList<FileItem> items)
{
    m_onSendResultsToPane(SentResults{std::move(items), m_provider, m_searchPath});
    close();
}

void FullSearchWindow::doSaveSearch()
{
    const QString query = m_searchField->text().trimmed();
    if (query.isEmpty()) {
        QApplication::beep();
        return;
    }
    const std::optional<QString> answer = m_askName(this, query);
    // Cancelling and a name of nothing but spaces both end here, with nothing saved.
    if (!answer || answer->trimmed().isEmpty())
        return;
    SavedSearch search;
    search.id = QUuid::createUuid();
    search.name = answer->trimmed();
    search.query = query;
    search.mode = SearchModes::rawValue(selectedMode());
    search.caseSensitive = m_caseSensitive->isChecked();
    search.useRegex = m_regex->isChecked();
    search.contentSearch = m_contentSearch->isChecked();
    // No filter is stored as an empty list, which applySavedSearch joins back into a blank field.
    search.fileTypes = fileTypes(m_fileTypeField->text()).value_or(QStringList());
    SavedSearchManager::shared().add(search);
}

// Copies the engine's whole state on each tick and keeps none of its own, so a missed tick loses
// nothing. Ticks go on after a search has ended, which is how the final count, the duration and an
// error get shown.
void FullSearchWindow::updateUI()
{
    const bool searching = m_engine->isSearching();
    m_progress->setVisible(searching);
    m_searchButton->setVisible(!searching);
    m_cancelButton->setVisible(searching);
    const int rows = int(m_engine->results().size());
    // Remembered before the row count changes, as removing rows can move the current cell; it is
    // set again only if that row still exists.
    const int current = m_results->currentRow();
    m_results->setRowCount(rows);
    for (int row = 0; row < rows; ++row)
        fillRow(row);
    if (current >= 0 && current < rows)
        m_results->setCurrentCell(current, 1);
    if (searching)
        m_statusLabel->setText(QStringLiteral("Searching... %1 files found").arg(m_engine->filesSearched()));
    else if (!m_engine->currentQuery().isEmpty())
        m_statusLabel->setText(
            QStringLiteral("%1 results in %2s").arg(rows).arg(m_engine->searchDuration(), 0, 'f', 2));
    else
        m_statusLabel->setText(QStringLiteral("Ready to search"));
    // The status line reads as after any search; the failure is told beneath it.
    const std::exception_ptr error = searching ? nullptr : m_engine->error();
    m_errorLabel->setText(error ? UserFacingError::of(error).description : QString());
    m_errorLabel->setVisible(error != nullptr);
}

// The table must already have this row and the engine a result for it. setItem passes ownership to
// the table, which deletes the item it replaces, so refilling a row on every tick leaks nothing.
void FullSearchWindow::fillRow(int row)
{
    const SearchResult& result = m_engine->results()[std::size_t(row)];
    const FileItem& item = result.item();
    static const QFileIconProvider icons;
    auto* icon = new QTableWidgetItem;
    // An icon is looked up through the local file system, where a provider's path or an archive
    // entry would name nothing or some unrelated file; those rows stay without one.
    if (!m_provider && !m_engine->archiveLocation(result))
        icon->setIcon(icons.icon(QFileInfo(item.path())));
    m_results->setItem(row, 0, icon);
    auto* name = new QTableWidgetItem(item.name());
    if (item.isDirectory())
        name->setForeground(QColor(Qt::blue));
    m_results->setItem(row, 1, name);
    auto* folder = new QTableWidgetItem(folderOf(item.path()));
    folder->setToolTip(item.path());
    m_results->setItem(row, 2, folder);
    auto* context = new QTableWidgetItem(result.matchContext().value_or(QString()));
    context->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The line number is offered only with a text to go with it.
    if (result.matchContext() && result.matchLine())
        context->setToolTip(QStringLiteral("Line %1").arg(*result.matchLine()));
    m_results->setItem(row, 3, context);
}

// The check mark is flipped first, so the search that follows reads the new option. With an empty
// field only the box changes, without the beep doSearch would give.
void FullSearchWindow::toggleAndSearch(QCheckBox* box)
{
    box->setChecked(!box->isChecked());
    if (!m_searchField->text().isEmpty())
        QTimer::singleShot(0, this, &FullSearchWindow::doSearch);
}

// The order of the branches matters. Ctrl+Return is tested before the focus, so it sends the hits
// even from the query field. A plain Return there is then swallowed, or it would also open the
// current row. Escape works in two steps: the first press cancels a running search, the next
// closes the window.
void FullSearchWindow::keyPressEvent(QKeyEvent* event)
{
    const bool searching = m_engine->isSearching();
    const bool control = event->modifiers() & Qt::ControlModifier;
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->key() == Qt::Key_Escape) {
        if (searching)
            m_engine->cancel();
        else
            close();
    } else if (isReturn && !searching && control) {
        // The coroutine starts at once and runs to its end although the returned task is dropped
        // here.
        sendAllResultsToPane();
    } else if (isReturn && m_searchField->hasFocus()) {
        // The field has started the search.
    } else if (isReturn && !searching && m_results->currentRow() >= 0) {
        doSelectResult();
    } else {
        // The base class leaves an unused key ignored so that it can travel on; returning here
        // keeps it from being accepted below.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void FullSearchWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first redraw comes one interval later and shows whatever the engine holds by then.
    m_following->start();
    m_searchField->setFocus();
}

void FullSearchWindow::hideEvent(QHideEvent* event)
{
    // Only the redrawing stops here, not the engine; when the window is shown again the next tick
    // catches up.
    m_following->stop();
    QWidget::hideEvent(event);
}
