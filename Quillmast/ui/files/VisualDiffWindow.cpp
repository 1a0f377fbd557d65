#include "Quillmast/ui/files/VisualDiffWindow.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/diff/LineDiff.h"
#include "Quillmast/model/diff/LocalText.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace {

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
    , m_leftLabel(new QLabel(this))
    , m_rightLabel(new QLabel(this))
    , m_left(sideView(this))
    , m_right(sideView(this))
{
    setWindowTitle(QStringLiteral("Visual Diff"));
    resize(1000, 650);
    m_summary->setTextFormat(Qt::PlainText);
    auto* labels = new QHBoxLayout;
    auto* sides = new QHBoxLayout;
    for (QLabel* label : {m_leftLabel, m_rightLabel}) {
        label->setTextFormat(Qt::PlainText);
        labels->addWidget(label, 1);
    }
    sides->addWidget(m_left);
    sides->addWidget(m_right);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addLayout(labels);
    layout->addLayout(sides, 1);
    connect(m_left->verticalScrollBar(), &QScrollBar::valueChanged, m_right->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(m_right->verticalScrollBar(), &QScrollBar::valueChanged, m_left->verticalScrollBar(),
            &QScrollBar::setValue);
}

void VisualDiffWindow::compare(const QString& leftPath, const QString& rightPath)
{
    setLabels(DisplayName::shown(leftPath), DisplayName::shown(rightPath));
    m_summary->setText(QStringLiteral("Reading…"));
    const quint64 generation = ++m_generation;
    QPointer<VisualDiffWindow> self(this);
    auto reading = onIoPool([leftPath, rightPath] {
        return std::make_pair(LocalText::read(leftPath), LocalText::read(rightPath));
    });
    [](QPointer<VisualDiffWindow> self, quint64 generation,
       QCoro::Task<std::pair<LocalText, LocalText>> reading) -> QCoro::Task<> {
        const auto [left, right] = co_await reading;
        if (!self || self->m_generation != generation)
            co_return;
        if (!left.problem.isEmpty() || !right.problem.isEmpty()) {
            self->showProblem(left.problem.isEmpty() ? right.problem : left.problem);
            co_return;
        }
        self->showTexts(left.text, right.text);
    }(self, generation, std::move(reading));
}

void VisualDiffWindow::setLabels(const QString& left, const QString& right)
{
    setWindowTitle(QStringLiteral("Visual Diff — ") + left + QStringLiteral(" ↔ ") + right);
    m_leftLabel->setText(left);
    m_rightLabel->setText(right);
}

void VisualDiffWindow::showProblem(const QString& problem)
{
    m_left->clear();
    m_right->clear();
    m_summary->setText(problem);
    Q_EMIT filled();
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
