#pragma once

#include "Quillmast/model/archives/ArchiveLoadingIndicator.h"

#include <QWidget>

class QLabel;
class QProgressBar;

// A dimmed layer over its parent with a panel in the middle: a busy
// indicator above a one-line message. It follows its parent's size and,
// shown, takes the mouse from what it covers.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_container;
    QProgressBar* m_spinner;
    QLabel* m_messageLabel;
};
