/*
 * Shows one file as text, hex or a preview, with slow reads, decoding and searching done on a
 * worker pool. openFile checks the size, reads the head, picks a mode and ends in display, which
 * every later change of mode or encoding runs again. Two things guard against late results:
 * m_generation, compared after each wait in the opening and text steps, and m_cancel, a flag
 * shared with the workers. Each coroutine also holds a QPointer to the window, because the window
 * may be deleted while it waits.
 */
#include "Quillmast/ui/viewer/FileViewerWindow.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/preview/PreviewPool.h"
#include "Quillmast/model/viewer/BinarySniffer.h"
#include "Quillmast/model/viewer/HexRows.h"
#include "Quillmast/model/viewer/LaterDeleted.h"
#include "Quillmast/model/viewer/PageCache.h"
#include "Quillmast/model/viewer/PagedFile.h"
#include "Quillmast/model/viewer/PagedTextRows.h"
#include "Quillmast/model/viewer/ViewerEncodings.h"
#include "Quillmast/model/viewer/ViewerModeChoice.h"
#include "Quillmast/model/viewer/WholeTextRows.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "Quillmast/ui/viewer/QuickLookView.h"
#include "Quillmast/ui/viewer/ViewerRowView.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/PlatformError.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>
#include <sys/stat.h>

namespace {

// What the worker hands back from opening: the cache for later reads, and the first bytes, from
// which the mode is chosen.
struct Opened
{
    std::shared_ptr<PageCache> cache;
    QByteArray head;
};

Alert largeFileQuestion(qint64 size, QObject* window)
{
    Alert alert;
    alert.style = AlertStyle::informational;
    alert.title = QStringLiteral("Large File");
    alert.informativeText = QStringLiteral("This file is ") + formatByteCount(size)
        + QStringLiteral(". Loading may take a moment.");
    // Continue must stay the first button: openFile goes on only for the first button's response.
    alert.addButton(QStringLiteral("Continue"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.defaultButton = 0;
    alert.parentWindow = window;
    return alert;
}

}  // namespace

FileViewerWindow::FileViewerWindow(UserPrompter& prompter, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_prompter(&prompter)
    , m_modes(new QButtonGroup(this))
    , m_encodings(new QComboBox(this))
    , m_search(new QLineEdit(this))
    , m_content(new QStackedWidget(this))
    , m_rowView(new ViewerRowView(this))
    , m_preview(new QuickLookView(this))
    , m_status(new QLabel(this))
{
    setWindowTitle(QStringLiteral("File Viewer"));
    setMinimumSize(500, 400);
    resize(800, 600);
    buildLayout();
    // idClicked and activated fire for the user's choices only, not for setChecked or
    // setCurrentIndex. Code that sets a control must therefore call the handler itself.
    connect(m_modes, &QButtonGroup::idClicked, this, &FileViewerWindow::modeChanged);
    connect(m_encodings, &QComboBox::activated, this, &FileViewerWindow::encodingChanged);
    connect(m_search, &QLineEdit::returnPressed, this, &FileViewerWindow::performSearch);
}

// Workers own a share of the flag, so they can still read it after the window is gone.
FileViewerWindow::~FileViewerWindow()
{
    cancelWork();
}

void FileViewerWindow::buildLayout()
{
    auto* bar = new QWidget(this);
    bar->setFixedHeight(44);
    auto* top = new QHBoxLayout(bar);
    top->setContentsMargins(12, 0, 12, 0);
    top->setSpacing(0);
    const QStringList modeNames = {QStringLiteral("Text"), QStringLiteral("Hex"), QStringLiteral("Preview")};
    for (int index = 0; index < modeNames.size(); ++index) {
        auto* segment = new QToolButton(bar);
        segment->setText(modeNames[index]);
        segment->setCheckable(true);
        segment->setFixedWidth(70);
        segment->setChecked(index == 0);
        segment->setFocusPolicy(Qt::StrongFocus);
        // The id is the mode's number: openFile and selectMode look buttons up by int(mode), and
        // modeChanged maps the ids back. This order and the enum's must match.
        m_modes->addButton(segment, index);
        top->addWidget(segment);
    }
    top->addSpacing(20);
    m_encodings->addItems(ViewerEncodings::displayNames());
    m_encodings->setFixedWidth(140);
    // By click or Tab only: a key meant for the text must never choose an encoding.
    m_encodings->setFocusPolicy(Qt::StrongFocus);
    top->addWidget(m_encodings);
    top->addStretch();
    m_search->setPlaceholderText(QStringLiteral("Search..."));
    m_search->setFixedWidth(200);
    top->addWidget(m_search);

    m_content->addWidget(m_rowView);
    m_content->addWidget(m_preview);
    QFont small = m_status->font();
    small.setPointSize(11);
    m_status->setFont(small);
    QPalette secondary = m_status->palette();
    secondary.setColor(QPalette::WindowText, systemColor(SystemColor::secondaryLabel));
    m_status->setPalette(secondary);
    m_status->setTextFormat(Qt::PlainText);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_content, 1);
    layout->addSpacing(4);
    auto* statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(12, 0, 12, 0);
    statusRow->addWidget(m_status);
    layout->addLayout(statusRow);
}

QString FileViewerWindow::statusText() const
{
    return m_status->text();
}

void FileViewerWindow::present()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
    // The keys of each show scroll the content, whatever had focus before.
    if (m_mode == FileViewerMode::preview)
        m_preview->setFocus(Qt::ActiveWindowFocusReason);
    else
        m_rowView->setFocus(Qt::ActiveWindowFocusReason);
}

// Raises the old flag and makes a new one instead of lowering the old. A worker still holding the
// old flag would otherwise see false again and carry on.
void FileViewerWindow::cancelWork()
{
    if (m_cancel)
        m_cancel->store(true);
    m_cancel = std::make_shared<std::atomic_bool>(false);
}

// Opens in stages, each with a wait during which another openFile or display may take over. A
// stage that finds its generation outdated returns without touching the window.
QCoro::Task<> FileViewerWindow::openFile(QString path)
{
    QPointer<FileViewerWindow> self(this);
    m_filePath = path;
    const quint64 generation = ++m_generation;
    cancelWork();
    setWindowTitle(QStringLiteral("Viewer: ") + DisplayName::shown(path.section(QLatin1Char('/'), -1)));
    std::optional<QString> failure;
    qint64 size = 0;
    try {
        // The stat runs on a worker, as it can block on a slow disk. errno belongs to the thread,
        // so it is turned into an error there.
        auto statting = onPreviewPool([path] {
            struct stat status = {};
            if (::stat(PathCodec::encode(path).constData(), &status) != 0)
                throw TessalError::unknown(PlatformError::fromErrno(errno, path));
            return qint64(status.st_size);
        });
        size = co_await statting;
    } catch (const TessalError& error) {
        // Only the text is kept, because C++ allows no co_await inside a catch block. The alert
        // comes further down.
        failure = error.errorDescription();
    }
    // self is tested first, since m_generation can't be read from a deleted window.
    if (!self || generation != m_generation)
        co_return;
    // A file of exactly largeFileSize opens without the question.
    if (!failure && size > largeFileSize) {
        auto asking = m_prompter->ask(largeFileQuestion(size, this));
        const AlertAnswer answer = co_await asking;
        if (!self || generation != m_generation)
            co_return;
        if (answer.response != Alert::firstButtonResponse) {
            // Declining also drops the file shown before, as the title already names the new one.
            clearFile();
            co_return;
        }
    }
    std::optional<Opened> opened;
    if (!failure) {
        try {
            auto opening = onPreviewPool([path] {
                Opened result{PagedFile::openCache(path), {}};
                result.head = result.cache->read(0, BinarySniffer::sampleSize);
                return result;
            });
            opened = co_await opening;
        } catch (const TessalError& error) {
            failure = error.errorDescription();
        }
        if (!self || generation != m_generation)
            co_return;
    }
    if (failure) {
        // Cleared before the alert, so the earlier file isn't left on view under the new title.
        // Nothing of the window is used after the wait, so no check follows it.
        clearFile();
        auto telling
            = m_prompter->ask(Alert::message(AlertStyle::warning, QStringLiteral("Error"),
                                             QStringLiteral("Failed to open file: ") + *failure, this));
        co_await telling;
        co_return;
    }
    m_file = laterDeleted(new PagedFile(opened->cache));
    connect(m_file.get(), &PagedFile::readFailed, this, &FileViewerWindow::showReadFailure);
    m_head = opened->head;
    setStatus();
    // The current mode goes in as well, so the choice can take it into account.
    m_mode = ViewerModeChoice::choose(path, m_head, m_mode);
    m_modes->button(int(m_mode))->setChecked(true);
    // Must come last: display raises m_generation, which outdates this run.
    display();
}

// Mode and encoding are kept for the next file. With m_file null, the handlers only record a
// choice and display nothing.
void FileViewerWindow::clearFile()
{
    m_file.reset();
    m_head.clear();
    m_rowView->setRows(nullptr);
    m_preview->setPath({});
    m_status->clear();
}

void FileViewerWindow::setStatus()
{
    if (m_file)
        m_status->setText(formatByteCount(m_file->size()) + QStringLiteral(" | ")
                          + ViewerEncodings::displayName(m_encoding));
}

void FileViewerWindow::showReadFailure(const QString& message)
{
    // Rebuilds the line first, so a second failure replaces the first message instead of being
    // added behind it.
    setStatus();
    m_status->setText(m_status->text() + QStringLiteral(" | ") + message);
}

void FileViewerWindow::selectMode(FileViewerMode mode)
{
    m_modes->button(int(mode))->setChecked(true);
    modeChanged(int(mode));
}

void FileViewerWindow::selectEncoding(int index)
{
    m_encodings->setCurrentIndex(index);
    encodingChanged(index);
}

void FileViewerWindow::modeChanged(int index)
{
    // Without a file the mode is still remembered, and the next openFile passes it on to the
    // choice.
    m_mode = index == 1 ? FileViewerMode::hex : index == 2 ? FileViewerMode::preview : FileViewerMode::text;
    if (m_file)
        display();
}

void FileViewerWindow::encodingChanged(int index)
{
    // A combo box reports -1 for no entry, and an index outside the table must not reach the
    // decoders.
    if (index < 0 || index >= ViewerEncodings::count)
        return;
    m_encoding = index;
    if (!m_file)
        return;
    display();
    setStatus();
}

// Starts a fresh view of m_file, which must be set for text and hex. The new generation outdates
// any displayText still waiting, and the raised flag stops its worker. The task displayText
// returns isn't awaited; it runs on by itself.
void FileViewerWindow::display()
{
    const quint64 generation = ++m_generation;
    cancelWork();
    const bool preview = m_mode == FileViewerMode::preview;
    m_encodings->setVisible(!preview);
    m_search->setVisible(!preview);
    if (!preview)
        m_preview->setPath({});
    switch (m_mode) {
    case FileViewerMode::text: displayText(generation); break;
    case FileViewerMode::hex: displayHex(); break;
    case FileViewerMode::preview: displayPreview(); break;
    }
}

void FileViewerWindow::showRows(std::shared_ptr<ViewerRows> rows)
{
    m_content->setCurrentWidget(m_rowView);
    m_rowView->setRows(std::move(rows));
    Q_EMIT displayed();
}

QCoro::Task<> FileViewerWindow::displayText(quint64 generation)
{
    QPointer<FileViewerWindow> self(this);
    // Copies for the worker, since the members may change during the waits. The shared pointer
    // keeps the file alive even if the window drops it.
    const std::shared_ptr<PagedFile> file = m_file;
    const int encoding = m_encoding;
    const QString failureText = QStringLiteral("[Unable to decode with ")
        + ViewerEncodings::displayName(encoding) + QLatin1Char(']');
    if (file->size() > largeFileSize) {
        // The pages in view show at once; a worker checks that the rest decodes.
        showRows(laterDeleted<ViewerRows>(new PagedTextRows(file, encoding, m_filePath, m_head)));
        const std::shared_ptr<std::atomic_bool> cancel = m_cancel;
        auto checking = onPreviewPool([file, encoding, cancel] {
            return PagedTextRows::decodesWhole(*file->cache(), encoding, *cancel);
        });
        const bool decodes = co_await checking;
        // The verdict counts only for the view it was started for, and only if the check ran
        // uncancelled; a stopped check says nothing about the file.
        if (self && generation == m_generation && !decodes && !*cancel)
            m_rowView->setMessage(failureText);
        co_return;
    }
    m_content->setCurrentWidget(m_rowView);
    // Empties the view, so text of the earlier file or encoding isn't shown while the whole file
    // is read.
    m_rowView->setRows(nullptr);
    const QString name = m_filePath;
    auto building = onPreviewPool([file, encoding, name] {
        const QByteArray bytes = file->cache()->read(0, file->size());
        return WholeTextRows::build(bytes, encoding, name);
    });
    std::optional<std::shared_ptr<const WholeTextRows::Content>> content;
    try {
        content = co_await building;
    } catch (const TessalError& error) {
        if (self && generation == m_generation)
            showReadFailure(error.errorDescription());
        co_return;
    }
    if (!self || generation != m_generation)
        co_return;
    // No content means the bytes did not decode. A failed read was caught above and goes to the
    // status line instead.
    if (!content) {
        showRows(nullptr);
        m_rowView->setMessage(failureText);
        co_return;
    }
    showRows(laterDeleted<ViewerRows>(new WholeTextRows(*content)));
}

// The encoding plays no part in these rows, and no wait is needed here, so no generation is
// passed.
void FileViewerWindow::displayHex()
{
    showRows(laterDeleted<ViewerRows>(new HexRows(m_file)));
}

void FileViewerWindow::displayPreview()
{
    // Also makes performSearch do nothing in this mode, as it needs rows.
    m_rowView->setRows(nullptr);
    m_content->setCurrentWidget(m_preview);
    m_preview->setPath(m_filePath);
    Q_EMIT displayed();
}

void FileViewerWindow::performSearch()
{
    const QString needle = m_search->text();
    const std::shared_ptr<ViewerRows> rows = m_rowView->rows();
    if (needle.isEmpty() || !rows || !m_rowView->message().isEmpty())
        return;
    // Stops a search still running, then hands the new flag to the next one. A view showing a
    // message instead of rows was ruled out above.
    cancelWork();
    search(rows, needle, m_cancel);
}

// Guarded by its own flag and not by the generation, because a second search doesn't raise
// m_generation. The rows pointer is compared too, so a hit is never shown in rows it wasn't found
// in.
QCoro::Task<> FileViewerWindow::search(std::shared_ptr<ViewerRows> rows, QString needle,
                                       std::shared_ptr<std::atomic_bool> cancel)
{
    QPointer<FileViewerWindow> self(this);
    auto finding = onPreviewPool([rows, needle, cancel] { return rows->find(needle, *cancel); });
    std::optional<ViewerHit> hit;
    try {
        hit = co_await finding;
    } catch (const TessalError&) {
        // A file that cannot be read any more has nothing to find.
    }
    if (!self || *cancel || m_rowView->rows() != rows)
        co_return;
    if (hit)
        m_rowView->showHit(*hit);
    // Sent with false both for no hit and for a failed read; an overtaken search sends nothing.
    Q_EMIT searchDone(hit.has_value());
}

void FileViewerWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Control must be the only modifier, so Ctrl+Shift+F goes on to the base class.
    if (event->key() == Qt::Key_F && event->modifiers() == Qt::ControlModifier) {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
        return;
    }
    QWidget::keyPressEvent(event);
}
