#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
struct StatusOverlayState;
class Theme;

// Lies over a pane's list when the pane cannot show its folder: a symbol, a
// title, a message and up to two buttons, with a busy mark beside them
// while the main action runs. It has no logic beyond its layout: the pane
// view says what it shows and what the buttons do. Clicks on its blank area
// reach the list beneath; only its own controls take clicks.
class PaneStatusOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit PaneStatusOverlay(QWidget* parent = nullptr);

    std::function<void()> onPrimary;
    std::function<void()> onSecondary;

    // Rewrites everything it shows, so nothing of an earlier state remains.
    void show(const StatusOverlayState& state, const Theme& theme);
    using QWidget::show;
    // Disables both buttons and shows the busy mark while the main action runs.
    void setBusy(bool busy);

    QLabel* imageView() const { return m_imageView; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* messageLabel() const { return m_messageLabel; }
    QPushButton* primaryButton() const { return m_primaryButton; }
    QPushButton* secondaryButton() const { return m_secondaryButton; }
    QProgressBar* spinner() const { return m_spinner; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeColumn();
    void updateMask();

    QLabel* m_imageView;
    QLabel* m_titleLabel;
    QLabel* m_messageLabel;
    QPushButton* m_primaryButton;
    QPushButton* m_secondaryButton;
    QProgressBar* m_spinner;
    QWidget* m_column;
};
