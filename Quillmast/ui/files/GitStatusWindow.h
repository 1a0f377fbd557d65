#pragma once

#include "Quillmast/model/git/GitFileStatus.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

enum class AlertStyle;
class GitStatusService;
class NotificationCenter;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableWidget;
class UserPrompter;

// The Git Status window of a local folder's repository: its branch, how far
// it is ahead of and behind its upstream, and every changed file of the
// whole repository with its badge. Files are staged, unstaged and reverted
// (after a question) from here, staged changes committed, and the branch
// pulled and pushed; a modified file's double-click shows it against HEAD.
// Git runs through GitStatusService on the I/O pool; a commit, a pull and a
// revert post gitStatusDidChange. The window only hides when closed.
class GitStatusWindow : public QWidget
{
    Q_OBJECT

public:
    static inline const QString gitStatusDidChange = QStringLiteral("gitStatusDidChange");
    // Opens the diff of a modified file against HEAD.
    using DiffOpener = std::function<void(const QString& path)>;

    GitStatusWindow(GitStatusService& git, UserPrompter& prompter, NotificationCenter& center,
                    QWidget* parent = nullptr);

    // Shows the window, centred, for folder and starts a refresh.
    void showFor(const QString& folder, const QPoint* centre = nullptr);
    void setDiffOpener(DiffOpener opener) { m_diffOpener = std::move(opener); }

    QCoro::Task<> refresh();
    QCoro::Task<> stageAll();
    QCoro::Task<> unstageAll();
    QCoro::Task<> commit();
    QCoro::Task<> pull();
    QCoro::Task<> push();
    // The context menu's actions on the selected rows.
    QCoro::Task<> stageSelected();
    QCoro::Task<> unstageSelected();
    QCoro::Task<> revertSelected();
    void showDiffForRow(int row);

    const QString& currentDirectory() const { return m_currentDirectory; }
    const QList<GitFileStatus>& changedFiles() const { return m_changedFiles; }
    QTableWidget* table() const { return m_table; }
    QLabel* branchLabel() const { return m_branchLabel; }
    QLabel* aheadBehindLabel() const { return m_aheadBehindLabel; }
    QPushButton* pullButton() const { return m_pullButton; }
    QPushButton* pushButton() const { return m_pushButton; }

Q_SIGNALS:
    // A refresh wrote the labels and the list.
    void refreshed();

private:
    enum class Remote { pull, push };

    // Grows the window and its minimum to the strip's width.
    void fitToStrip();
    void showRows();
    void showContextMenu(const QPoint& at);
    QList<int> selectedRows() const;
    QCoro::Task<> stageRows(QList<int> rows, bool stage);
    QCoro::Task<> runRemote(Remote remote);
    QCoro::Task<> tell(AlertStyle style, QString title, QString text);

    GitStatusService& m_git;
    UserPrompter& m_prompter;
    NotificationCenter& m_center;
    DiffOpener m_diffOpener;
    QLabel* m_branchLabel;
    QLabel* m_aheadBehindLabel;
    QPushButton* m_refreshButton;
    QPushButton* m_stageAllButton;
    QPushButton* m_unstageAllButton;
    QPushButton* m_commitButton;
    QPushButton* m_pullButton;
    QPushButton* m_pushButton;
    QPushButton* m_closeButton;
    QHBoxLayout* m_strip = nullptr;
    QTableWidget* m_table;
    QList<GitFileStatus> m_changedFiles;
    QString m_currentDirectory;
};
