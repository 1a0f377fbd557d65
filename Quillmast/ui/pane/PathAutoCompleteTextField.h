#pragma once

#include <QLineEdit>

#include <chrono>
#include <memory>

class FolderCompletionJob;
class QTimer;
class TessalProvider;
struct FolderCompletion;

// A one-line field for a folder path with shell-like completion: Tab
// completes the text to the first matching sub-folder and selects the added
// part, further Tabs cycle through the other matches, Shift-Tab cycles
// backwards. The folders come from the pane's provider on a worker; the
// field stays responsive while it waits, and gives up after the time-out.
// A pasted path loses the blanks and one pair of single quotes around it.
class PathAutoCompleteTextField : public QLineEdit
{
    Q_OBJECT

public:
    explicit PathAutoCompleteTextField(std::shared_ptr<TessalProvider> provider, QWidget* parent = nullptr);
    ~PathAutoCompleteTextField() override;

    // How long a Tab waits for the provider; 3 s by default, since a healthy
    // server answers sooner and a dead mount never does.
    void setCompletionTimeout(std::chrono::milliseconds timeout);

    const QStringList& completions() const { return m_completions; }
    int completionIndex() const { return m_completionIndex; }
    bool isWaitingForCompletion() const;

    // The text of a paste: trimmed, and a path in single quotes unquoted.
    static QString cleanedPaste(const QString& text);
    // The text with a leading "~" or "~/" in place of the home folder.
    static QString expandingTilde(const QString& text);

Q_SIGNALS:
    // A Tab's completion ended: it changed the text, found nothing (the
    // field beeped), or the provider did not answer in time.
    void completionSettled();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void performAutocomplete(bool reverse);
    void applyCompletion(const QString& typed, FolderCompletion found);
    void endCycle();
    void cancelPending();
    void giveUp();

    std::shared_ptr<TessalProvider> m_provider;
    QStringList m_completions;
    int m_completionIndex = 0;
    std::shared_ptr<FolderCompletionJob> m_pending;
    QTimer* m_timeout;
};
