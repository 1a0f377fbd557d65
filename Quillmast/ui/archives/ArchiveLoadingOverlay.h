#pragma once

#include "Quillmast/model/archives/ArchiveLoadingIndicator.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// A dimmed layer over its parent with a panel in the middle: a busy
// indicator above a one-line message, and a Cancel button while a cancel
// action is set. It follows its parent's size and, shown, takes the mouse
// and the keyboard from what it covers: Escape is Cancel.
class ArchiveLoadingOverlay : public QWidget, public ArchiveLoadingIndicator
{
    Q_OBJECT

public:
    static inline const QString initialMessage = QStringLiteral("Opening archive...");

    explicit ArchiveLoadingOverlay(QWidget* parent);

    QString message() const;
    void setMessage(const QString& message);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;

    void showLoading(const QString& message) override;
    void hideLoading() override;
    void setCancelAction(std::function<void()> cancel) override;
    QPushButton* cancelButton() const { return m_cancelButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* m_container;
    QProgressBar* m_spinner;
    QLabel* m_messageLabel;
    QPushButton* m_cancelButton;
    std::function<void()> m_cancel;
    // Where the keyboard goes back to once the overlay hides.
    QPointer<QWidget> m_previousFocus;

    void cancel();
};
