/*
 * Asks for an archive's name, format, level and password, then writes the archive off the GUI
 * thread. createAction checks the input, startJob settles the destination path, and runJob does
 * the work and either closes the sheet or lets jobFailed reopen it for another try. The outcome
 * goes to the caller through onComplete. m_running and m_closed decide when the panel is deleted:
 * a sheet cancelled during the work is only hidden and lives on until the job has ended. A
 * co_await may outlast the panel, so the coroutines test a QPointer before touching members again.
 */
#include "Quillmast/ui/archives/CreateArchivePanel.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/archives/ArchiveDestination.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/items/FileCommandRoutines.h"
#include "TessalCore/archive/ArchiveOperations.h"
#include "TessalCore/local/LocalPath.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

namespace {

constexpr int kWidth = 400;
constexpr int kFullHeight = 285;
// Height saved while the progress rows or the password rows are hidden; relayout takes both off
// kFullHeight.
constexpr int kProgressGap = 42;
constexpr int kPasswordGap = 64;

struct FormatRow
{
    ArchiveFormat format;
    QString title;
};

// selectedFormat looks up the popup's index in this list, so the two orders must match. 7-Zip
// stands last: when it is not available, its row is left out without shifting the others.
const QList<FormatRow>& formatRows()
{
    static const QList<FormatRow> rows{
        {ArchiveFormat::zip, QStringLiteral("ZIP Archive (.zip)")},
        {ArchiveFormat::tarGz, QStringLiteral("Gzipped Tar (.tar.gz)")},
        {ArchiveFormat::tarBz2, QStringLiteral("Bzip2 Tar (.tar.bz2)")},
        {ArchiveFormat::tar, QStringLiteral("Tar Archive (.tar)")},
        {ArchiveFormat::sevenZip, QStringLiteral("7-Zip Archive (.7z)")},
    };
    return rows;
}

QFont smallFont(const QWidget& widget)
{
    QFont font = widget.font();
    font.setPointSize(11);
    return font;
}

void useSecondaryColour(QLabel& label)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    label.setPalette(palette);
}

// Runs on a worker thread, so it takes all it needs as arguments and touches no widget. Only ZIP
// gets the progress callback; the other formats leave the first progress text standing. Errors
// leave as exceptions, which runJob catches.
void createWith(const ArchiveOperations& operations, const QList<FileItem>& items, const QString& path,
                ArchiveFormat format, std::optional<int> level, const QString& password,
                const ArchiveProgressCallback& progress)
{
    switch (format) {
    case ArchiveFormat::tarGz: operations.createTar(items, path, TarCompression::gzip, level); return;
    case ArchiveFormat::tarBz2: operations.createTar(items, path, TarCompression::bzip2, level); return;
    case ArchiveFormat::tar: operations.createTar(items, path, TarCompression::none, std::nullopt); return;
    case ArchiveFormat::sevenZip:
        operations.create7z(items, path, level, password.isEmpty() ? std::nullopt : std::optional(password));
        return;
    default: operations.createZip(items, path, level, progress); return;
    }
}

}  // namespace

// The popup shows the titles in this order and createAction reads the value by index. Default
// carries no number, so no level is passed on.
const QList<CreateArchivePanel::Level>& CreateArchivePanel::levels()
{
    static const QList<Level> table{{QStringLiteral("Default"), std::nullopt},
                                    {QStringLiteral("None (Store)"), 0},
                                    {QStringLiteral("Fastest"), 1},
                                    {QStringLiteral("Normal"), 5},
                                    {QStringLiteral("Maximum"), 9}};
    return table;
}

CreateArchivePanel::CreateArchivePanel(QList<FileItem> items, QString destinationPath,
                                       CreateArchivePanelServices services, QWidget* parent)
    : QDialog(parent)
    , m_items(std::move(items))
    , m_destinationPath(std::move(destinationPath))
    , m_services(std::move(services))
{
    // Only the operations have a fallback; the context and its prompter must be set, as startJob
    // uses them unchecked.
    if (!m_services.operations)
        m_services.operations = &ArchiveOperations::shared();
    setWindowTitle(QStringLiteral("Create Archive"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    label(QStringLiteral("Archive Name:"), {20, 235, 100, 20}, m_topControls);
    m_nameField = place(new QLineEdit(initialName(m_items), this), {120, 233, 260, 24}, m_topControls);
    m_nameField->setPlaceholderText(QStringLiteral("archive"));
    label(QStringLiteral("Format:"), {20, 200, 100, 20}, m_topControls);
    m_formatPopup = place(new QComboBox(this), {120, 197, 200, 26}, m_topControls);
    const bool sevenZip = m_services.operations->is7zAvailable();
    for (const FormatRow& row : formatRows())
        if (row.format != ArchiveFormat::sevenZip || sevenZip)
            m_formatPopup->addItem(row.title);
    label(QStringLiteral("Compression:"), {20, 165, 100, 20}, m_topControls);
    m_levelPopup = place(new QComboBox(this), {120, 162, 200, 26}, m_topControls);
    for (const Level& level : levels())
        m_levelPopup->addItem(level.title);

    m_passwordLabel = label(QStringLiteral("Password:"), {20, 130, 100, 20}, m_passwordControls);
    m_passwordField = place(new QLineEdit(this), {120, 128, 260, 24}, m_passwordControls);
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setPlaceholderText(QStringLiteral("Optional"));
    m_verifyLabel = label(QStringLiteral("Verify:"), {20, 98, 100, 20}, m_passwordControls);
    m_verifyField = place(new QLineEdit(this), {120, 96, 260, 24}, m_passwordControls);
    m_verifyField->setEchoMode(QLineEdit::Password);

    m_progressIndicator = place(new QProgressBar(this), {20, 60, 360, 20}, m_fixedControls);
    m_progressIndicator->setRange(0, 0);
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->hide();
    m_progressLabel = label(QString(), {20, 38, 360, 16}, m_fixedControls);
    m_progressLabel->setFont(smallFont(*this));
    useSecondaryColour(*m_progressLabel);
    m_progressLabel->hide();
    QLabel* count = label(QString::number(m_items.size()) + QStringLiteral(" item(s) selected"),
                          {20, 10, 170, 20}, m_fixedControls);
    count->setFont(smallFont(*this));
    useSecondaryColour(*count);
    m_cancelButton
        = place(new QPushButton(QStringLiteral("Cancel"), this), {200, 10, 80, 32}, m_fixedControls);
    m_createButton
        = place(new QPushButton(QStringLiteral("Create"), this), {290, 10, 90, 32}, m_fixedControls);
    // Enter presses Create even while Cancel has the focus.
    m_cancelButton->setAutoDefault(false);
    m_createButton->setDefault(true);
    connect(m_cancelButton, &QPushButton::clicked, this, &CreateArchivePanel::cancelAction);
    connect(m_createButton, &QPushButton::clicked, this, &CreateArchivePanel::createAction);
    // Connected only now: adding the first item already changes the index, and the slot needs all
    // the controls to exist. The direct call below then applies the initial format.
    connect(m_formatPopup, &QComboBox::currentIndexChanged, this,
            &CreateArchivePanel::updateOptionsForFormat);
    updateOptionsForFormat();
    m_nameField->setFocus();
}

// Cuts at the last dot only: "report.pdf" gives "report" and "notes.tar.gz" gives "notes.tar". A
// dot at position 0 does not count, so ".profile" stays whole. Several items, or none, give
// "archive".
QString CreateArchivePanel::initialName(const QList<FileItem>& items)
{
    if (items.size() != 1)
        return QStringLiteral("archive");
    const QString name = items.first().name();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

QLabel* CreateArchivePanel::label(const QString& text, const QRect& frame, QList<Placed>& group)
{
    auto* label = place(new QLabel(text, this), frame, group);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Records the control with its frame in the full-height window; the group it joins decides how far
// relayout lowers it.
template <typename Control>
Control* CreateArchivePanel::place(Control* control, const QRect& frame, QList<Placed>& group)
{
    group.append({control, frame});
    return control;
}

ArchiveFormat CreateArchivePanel::selectedFormat() const
{
    const int position = m_formatPopup->currentIndex();
    if (position < 0 || position >= formatRows().size())
        return ArchiveFormat::zip;
    return formatRows().at(position).format;
}

// Runs on a change of format and again from reopenInputs. Leaving 7-Zip clears both password
// fields, so hidden text cannot come back later; reopening with 7-Zip still chosen keeps what was
// typed.
void CreateArchivePanel::updateOptionsForFormat()
{
    const ArchiveFormat format = selectedFormat();
    m_levelPopup->setEnabled(format != ArchiveFormat::tar);
    const bool sevenZip = format == ArchiveFormat::sevenZip;
    m_passwordField->setEnabled(sevenZip);
    m_verifyField->setEnabled(sevenZip);
    if (!sevenZip) {
        m_passwordField->clear();
        m_verifyField->clear();
    }
    setPasswordRowsVisible(sevenZip);
}

void CreateArchivePanel::setPasswordRowsVisible(bool visible)
{
    for (const Placed& control : std::as_const(m_passwordControls))
        control.view->setVisible(visible);
    m_passwordRowsVisible = visible;
    relayout();
}

// Hidden rows shrink the window, and what stood above them is lowered by the same amount, so the
// top controls keep their distance from the top edge. With ZIP chosen and no job running, the
// height is 285 - 42 - 64 = 179. The name field, at y 233 and 24 high, is lowered by 106 and lands
// at 179 - 127 - 24 = 28, the same as at full height: 285 - 233 - 24. Fixed controls are not
// lowered and keep to the bottom edge.
void CreateArchivePanel::relayout()
{
    const int progressGap = m_progressRowsVisible ? 0 : kProgressGap;
    const int passwordGap = m_passwordRowsVisible ? 0 : kPasswordGap;
    const int height = kFullHeight - progressGap - passwordGap;
    // Frames count y from the bottom, Qt from the top.
    const auto put = [height](const Placed& control, int lowered) {
        const QRect frame = control.fullFrame;
        control.view->setGeometry(frame.x(), height - (frame.y() - lowered) - frame.height(), frame.width(),
                                  frame.height());
    };
    for (const Placed& control : std::as_const(m_passwordControls))
        put(control, progressGap);
    for (const Placed& control : std::as_const(m_topControls))
        put(control, progressGap + passwordGap);
    for (const Placed& control : std::as_const(m_fixedControls))
        put(control, 0);
    setFixedSize(kWidth, height);
}

// Escape, the close button and Ctrl+W through ModalWindowCloser arrive here, so they report to
// onComplete as well.
void CreateArchivePanel::reject()
{
    cancelAction();
}

// A job already writing goes on. If it then succeeds, runJob calls onComplete again, with true and
// the path.
void CreateArchivePanel::cancelAction()
{
    finishSheet();
    if (onComplete)
        onComplete(false, std::nullopt);
}

// While a job runs the deletion is left to runJob or jobFailed. It is deferred with deleteLater
// because cancelAction still reads onComplete after this returns.
void CreateArchivePanel::finishSheet()
{
    m_closed = true;
    hide();
    setResult(QDialog::Rejected);
    if (!m_running)
        deleteLater();
}

void CreateArchivePanel::createAction()
{
    const QString name = m_nameField->text().trimmed();
    if (name.isEmpty()) {
        if (m_services.beep)
            m_services.beep();
        m_nameField->setFocus();
        return;
    }
    const ArchiveFormat format = selectedFormat();
    std::optional<int> level;
    if (m_levelPopup->isEnabled() && m_levelPopup->currentIndex() >= 0)
        level = levels().at(m_levelPopup->currentIndex()).value;
    // The fields are enabled for 7-Zip only, so other formats skip the comparison. Two empty
    // fields match and mean no encryption.
    const QString password = m_passwordField->isEnabled() ? m_passwordField->text() : QString();
    if (m_passwordField->isEnabled() && m_verifyField->text() != password) {
        if (m_services.beep)
            m_services.beep();
        tellPasswordsDiffer();
        return;
    }
    startJob(name, format, level, password);
}

// Arguments are taken by value, as they must last across the co_await. Cancel stays enabled, since
// setInputsEnabled leaves it out. m_running is still false here, so cancelling deletes the sheet,
// and the check after the wait ends the coroutine before runJob starts.
QCoro::Task<> CreateArchivePanel::startJob(QString name, ArchiveFormat format, std::optional<int> level,
                                           QString password)
{
    QPointer<CreateArchivePanel> self(this);
    showProgressRows(true);
    setInputsEnabled(false);
    // Settled before anything is written.
    auto choosing = ArchiveDestination::choose(*m_services.context->prompter, m_destinationPath, name,
                                               ArchiveFormats::fileExtension(format), this);
    const std::optional<QString> path = co_await choosing;
    if (!self || m_closed)
        co_return;
    if (!path) {
        reopenInputs();
        m_nameField->setFocus();
        co_return;
    }
    runJob(*path, format, level, password);
}

void CreateArchivePanel::showProgressRows(bool visible)
{
    m_progressIndicator->setVisible(visible);
    if (visible)
        m_progressLabel->setText(QStringLiteral("Creating archive..."));
    m_progressLabel->setVisible(visible);
    m_progressRowsVisible = visible;
    relayout();
}

// Level, password and verify are left to updateOptionsForFormat: enabling them outright would open
// them for formats that do not use them.
void CreateArchivePanel::reopenInputs()
{
    showProgressRows(false);
    m_createButton->setEnabled(true);
    m_formatPopup->setEnabled(true);
    m_nameField->setEnabled(true);
    updateOptionsForFormat();
}

void CreateArchivePanel::setInputsEnabled(bool enabled)
{
    m_createButton->setEnabled(enabled);
    m_formatPopup->setEnabled(enabled);
    m_levelPopup->setEnabled(enabled);
    m_passwordField->setEnabled(enabled);
    m_verifyField->setEnabled(enabled);
    m_nameField->setEnabled(enabled);
}

QCoro::Task<> CreateArchivePanel::tellPasswordsDiffer()
{
    auto telling = FileCommandRoutines::tell(
        *m_services.context->prompter,
        Alert::message(AlertStyle::warning, QStringLiteral("Passwords Don't Match"),
                       QStringLiteral("Type the same password in both fields, or leave both empty for an "
                                      "unencrypted archive."),
                       this));
    co_await telling;
}

QCoro::Task<> CreateArchivePanel::runJob(QString path, ArchiveFormat format, std::optional<int> level,
                                         QString password)
{
    QPointer<CreateArchivePanel> self(this);
    m_running = true;
    const auto progress = [self](const ArchiveProgress& reported) {
        const QString text = QStringLiteral("Processing: ") + reported.currentFile;
        // The text is queued to the GUI thread, where self is tested before the label is touched.
        // The application object receives it, because the panel may be gone by then.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, text] {
                if (self)
                    self->m_progressLabel->setText(text);
            },
            Qt::QueuedConnection);
    };
    std::optional<QString> failure;
    try {
        // The lambda owns copies of its values, but holds the operations by plain pointer, so they
        // must outlive the job.
        auto creating = onIoPool(
            [operations = m_services.operations, items = m_items, path, format, level, password, progress] {
                createWith(*operations, items, path, format, level, password, progress);
            });
        co_await creating;
    } catch (...) {
        // Kept as text, since a co_await may not stand inside a catch handler and telling the user
        // needs one.
        failure = FileOperationErrorDialog::fullText(std::current_exception());
    }
    if (!self)
        co_return;
    // Cleared before finishSheet, which would otherwise not delete the panel.
    m_running = false;
    if (failure) {
        auto telling = jobFailed(*failure);
        co_await telling;
        co_return;
    }
    const std::function<void(bool, std::optional<QString>)> complete = onComplete;
    finishSheet();
    if (complete)
        complete(true, path);
}

QCoro::Task<> CreateArchivePanel::jobFailed(QString reason)
{
    QPointer<CreateArchivePanel> self(this);
    reopenInputs();
    // A sheet cancelled meanwhile is gone from the screen: the window it
    // was a sheet of hears of the failure instead.
    QObject* window = m_closed ? parent() : this;
    auto telling = FileCommandRoutines::tell(
        *m_services.context->prompter,
        Alert::message(AlertStyle::critical, QStringLiteral("Archive Creation Failed"), reason, window));
    co_await telling;
    // finishSheet skipped this deletion while the job ran. A sheet that was not cancelled stays
    // open for another try.
    if (self && m_closed)
        deleteLater();
}
