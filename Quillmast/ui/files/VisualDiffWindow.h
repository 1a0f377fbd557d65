#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;

// The built-in visual diff: two local text files side by side, line
// against line, removed lines marked on the left, added ones on the right,
// changed ones on both; the two sides scroll together. The files are read
// on a worker; a file too large or not text is said to be so instead.
class VisualDiffWindow : public QWidget
{
    Q_OBJECT

public:
    explicit VisualDiffWindow(QWidget* parent = nullptr);

    // Reads both files and shows them; the window fills when they are read.
    void compare(const QString& leftPath, const QString& rightPath);
    // Names the two sides, above each and in the title.
    void setLabels(const QString& left, const QString& right);
    // Shows two texts already read.
    void showTexts(const QString& leftText, const QString& rightText);
    // Says why the two sides cannot be shown instead of them.
    void showProblem(const QString& problem);

    QPlainTextEdit* leftView() const { return m_left; }
    QPlainTextEdit* rightView() const { return m_right; }
    QLabel* summary() const { return m_summary; }
    QLabel* leftLabel() const { return m_leftLabel; }
    QLabel* rightLabel() const { return m_rightLabel; }

Q_SIGNALS:
    // Both sides show their texts, or why they cannot.
    void filled();

private:
    QLabel* m_summary;
    QLabel* m_leftLabel;
    QLabel* m_rightLabel;
    QPlainTextEdit* m_left;
    QPlainTextEdit* m_right;
    quint64 m_generation = 0;
};
