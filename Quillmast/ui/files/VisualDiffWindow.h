#pragma once

#include "Quillmast/model/diff/DiffFileStamp.h"
#include "Quillmast/model/diff/DiffMerge.h"
#include "Quillmast/model/diff/DiffResult.h"

#include <QSet>
#include <QWidget>

#include <optional>

class DiffColumnView;
struct FileComparison;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class UserPrompter;
struct MergedSaveOutcome;

// The built-in visual diff: two texts side by side, row against row, with
// line numbers and coloured rows; Previous and Next step through the changed
// rows, the hunk keys (x, n, p) through the hunks, ">" and "<" (or the Take
// buttons) mark the current hunk or the selected lines to take the other
// side's version, and Save Merged writes each marked file back in its own
// encoding and line ending, unless a file changed since it was compared.
// Files are read, diffed and written on the I/O pool; a newer comparison
// supersedes an older one.
class VisualDiffWindow : public QWidget
{
    Q_OBJECT

public:
    // Without a prompter, alerts show in the status line.
    explicit VisualDiffWindow(QWidget* parent = nullptr, UserPrompter* prompter = nullptr);

    // Reads both files and shows them; the window fills when they are read.
    void compare(const QString& leftPath, const QString& rightPath);
    // Shows a result; the marks, the current hunk and the position start afresh.
    void showDiff(const DiffResult& result);
    // Names the two sides above each.
    void setLabels(const QString& left, const QString& right);
    // Says why the two sides cannot be shown instead of them.
    void showProblem(const QString& problem);

    void goToPrevious();
    void goToNext();
    void takeLeft() { applyToCurrentHunk(false, true); }
    void takeRight() { applyToCurrentHunk(true, false); }
    void saveMerged();

    DiffColumnView* leftColumn() const { return m_left; }
    // The text of each column: one line per row, each ending in a line feed.
    QPlainTextEdit* leftView() const;
    QPlainTextEdit* rightView() const;
    DiffColumnView* rightColumn() const { return m_right; }
    QLabel* summary() const { return m_status; }
    QLabel* leftLabel() const { return m_leftLabel; }
    QLabel* rightLabel() const { return m_rightLabel; }
    QPushButton* previousButton() const { return m_previous; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* saveButton() const { return m_save; }
    const std::optional<DiffResult>& result() const { return m_result; }
    int currentHunk() const { return m_currentHunk; }
    int currentDiffIndex() const { return m_currentDiffIndex; }
    const QSet<int>& leftAdoptsRight() const { return m_leftAdoptsRight; }
    const QSet<int>& rightAdoptsLeft() const { return m_rightAdoptsLeft; }

Q_SIGNALS:
    // Both sides show their texts, or why they cannot.
    void filled();
    // A Save Merged ended, written or not.
    void saveEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool handleKey(const QString& key);
    void showComparison(const FileComparison& comparison);
    void updateNavigationButtons();
    void scrollToCurrentDiff();
    void updateHunkStatus();
    void applyToCurrentHunk(bool takeRightIntoLeft, bool takeLeftIntoRight);
    void finishSave(const MergedSaveOutcome& outcome);
    void tell(const QString& title, const QString& text);

    UserPrompter* m_prompter;
    QLabel* m_status;
    QLabel* m_leftLabel;
    QLabel* m_rightLabel;
    QPushButton* m_previous;
    QPushButton* m_next;
    QPushButton* m_takeLeft;
    QPushButton* m_takeRight;
    QPushButton* m_save;
    QPushButton* m_close;
    DiffColumnView* m_left;
    DiffColumnView* m_right;

    std::optional<DiffResult> m_result;
    std::optional<DiffFileStamp> m_leftStamp;
    std::optional<DiffFileStamp> m_rightStamp;
    QList<int> m_diffIndices;
    QList<DiffMerge::Hunk> m_hunks;
    int m_currentDiffIndex = 0;
    int m_currentHunk = 0;
    QSet<int> m_leftAdoptsRight;
    QSet<int> m_rightAdoptsLeft;
    quint64 m_generation = 0;
};
