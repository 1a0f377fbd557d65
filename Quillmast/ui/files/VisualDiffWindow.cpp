#include "Quillmast/ui/files/VisualDiffWindow.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/diff/LineDiff.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/PlatformError.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ReadText
{
    QString text;
    // Why the file is not shown; empty when it is.
    QString problem;
};

ReadText readText(const QString& path)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {{}, PlatformError::fromErrno(errno, path).localizedDescription()};
    QByteArray bytes;
    struct stat status
    {
    };
    if (::fstat(fd, &status) == 0 && status.st_size > VisualDiffWindow::maxFileBytes) {
        ::close(fd);
        return {{}, DisplayName::shown(path) + QStringLiteral(" is too large to compare here.")};
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, got);
        if (bytes.size() > VisualDiffWindow::maxFileBytes)
            break;
    }
    ::close(fd);
    if (bytes.contains('\0'))
        return {{}, DisplayName::shown(path) + QStringLiteral(" is not a text file.")};
    return {QString::fromUtf8(bytes), {}};
}

QPlainTextEdit* sideView(QWidget* parent)
{
    auto* view = new QPlainTextEdit(parent);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return view;
}

QColor shade(LineDiff::Kind kind, bool left)
{
    switch (kind) {
    case LineDiff::Kind::changed: return QColor(255, 236, 160);
    case LineDiff::Kind::removed: return left ? QColor(255, 200, 200) : QColor(235, 235, 235);
    case LineDiff::Kind::added: return left ? QColor(235, 235, 235) : QColor(200, 240, 200);
    case LineDiff::Kind::same: break;
    }
    return {};
}

// The side's lines in row order, an empty line where the side has none, and
// the marks of the rows that differ.
void fill(QPlainTextEdit* view, const QStringList& lines, const QList<LineDiff::Row>& rows, bool left)
{
    QStringList shown;
    shown.reserve(rows.size());
    for (const LineDiff::Row& row : rows) {
        const std::optional<int> line = left ? row.left : row.right;
        shown.append(line ? lines.at(*line) : QString());
    }
    view->setPlainText(shown.join(QLatin1Char('\n')));
    QList<QTextEdit::ExtraSelection> marks;
    QTextBlock block = view->document()->firstBlock();
    for (const LineDiff::Row& row : rows) {
        if (row.kind != LineDiff::Kind::same) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(block);
            mark.format.setBackground(shade(row.kind, left));
            mark.format.setProperty(QTextFormat::FullWidthSelection, true);
            marks.append(mark);
        }
        block = block.next();
    }
    view->setExtraSelections(marks);
}

}  // namespace

VisualDiffWindow::VisualDiffWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_summary(new QLabel(this))
    , m_left(sideView(this))
    , m_right(sideView(this))
{
    setWindowTitle(QStringLiteral("Visual Diff"));
    resize(1000, 650);
    m_summary->setTextFormat(Qt::PlainText);
    auto* sides = new QHBoxLayout;
    sides->addWidget(m_left);
    sides->addWidget(m_right);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addLayout(sides, 1);
    connect(m_left->verticalScrollBar(), &QScrollBar::valueChanged, m_right->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(m_right->verticalScrollBar(), &QScrollBar::valueChanged, m_left->verticalScrollBar(),
            &QScrollBar::setValue);
}

void VisualDiffWindow::compare(const QString& leftPath, const QString& rightPath)
{
    setWindowTitle(QStringLiteral("Visual Diff — ") + DisplayName::shown(leftPath) + QStringLiteral(" ↔ ")
                   + DisplayName::shown(rightPath));
    m_summary->setText(QStringLiteral("Reading…"));
    const quint64 generation = ++m_generation;
    QPointer<VisualDiffWindow> self(this);
    auto reading
        = onIoPool([leftPath, rightPath] { return std::make_pair(readText(leftPath), readText(rightPath)); });
    [](QPointer<VisualDiffWindow> self, quint64 generation,
       QCoro::Task<std::pair<ReadText, ReadText>> reading) -> QCoro::Task<> {
        const auto [left, right] = co_await reading;
        if (!self || self->m_generation != generation)
            co_return;
        if (!left.problem.isEmpty() || !right.problem.isEmpty()) {
            self->m_left->clear();
            self->m_right->clear();
            self->m_summary->setText(left.problem.isEmpty() ? right.problem : left.problem);
            Q_EMIT self->filled();
            co_return;
        }
        self->showTexts(left.text, right.text);
    }(self, generation, std::move(reading));
}

void VisualDiffWindow::showTexts(const QString& leftText, const QString& rightText)
{
    const QStringList left = LineDiff::lines(leftText);
    const QStringList right = LineDiff::lines(rightText);
    const QList<LineDiff::Row> rows = LineDiff::compare(left, right);
    fill(m_left, left, rows, true);
    fill(m_right, right, rows, false);
    const auto differing = std::count_if(
        rows.begin(), rows.end(), [](const LineDiff::Row& row) { return row.kind != LineDiff::Kind::same; });
    m_summary->setText(
        differing == 0 ? QStringLiteral("The files are identical.")
                       : QString::number(differing)
                + (differing == 1 ? QStringLiteral(" line differs.") : QStringLiteral(" lines differ.")));
    Q_EMIT filled();
}
