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
    // Larger files are not read: the window would take too long to fill.
    static constexpr qint64 maxFileBytes = 16 * 1024 * 1024;

    explicit VisualDiffWindow(QWidget* parent = nullptr);

    // Reads both files and shows them; the window fills when they are read.
    void compare(const QString& leftPath, const QString& rightPath);
    // Shows two texts already read.
    void showTexts(const QString& leftText, const QString& rightText);

    QPlainTextEdit* leftView() const { return m_left; }
    QPlainTextEdit* rightView() const { return m_right; }
    QLabel* summary() const { return m_summary; }

Q_SIGNALS:
    // Both sides show their texts, or why they cannot.
    void filled();

private:
    QLabel* m_summary;
    QPlainTextEdit* m_left;
    QPlainTextEdit* m_right;
    quint64 m_generation = 0;
};
