#pragma once

#include "Quillmast/model/tour/TourStep.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppTour;
class QFrame;
class QLabel;
class QPushButton;

// The first-launch tour over the main window's body: the body dimmed, the
// part a step talks about cut out and outlined, and a bubble with the
// step's texts and buttons beside it. It takes the keyboard and every
// mouse press outside the bubble, so the panes below stay untouched.
class TourOverlay : public QWidget
{
    Q_OBJECT

public:
    // anchorOf gives the widget a step's spotlight frames; none for no spotlight.
    TourOverlay(AppTour& tour, std::function<QWidget*(TourAnchor)> anchorOf, QWidget* parent);

    QFrame* bubble() const { return m_bubble; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* bodyLabel() const { return m_body; }
    QLabel* counterLabel() const { return m_counter; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* skipButton() const { return m_skip; }
    QPushButton* guideButton() const { return m_guide; }
    // The spotlight in this widget's coordinates; none without one.
    std::optional<QRectF> spotlightRect() const;
    // Shows the tour's current step; it follows the later ones itself.
    void showStep();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeBubble();
    void layoutBubbleContents();

    AppTour& m_tour;
    std::function<QWidget*(TourAnchor)> m_anchorOf;
    QPointer<QWidget> m_anchor;
    QFrame* m_bubble;
    QLabel* m_title;
    QLabel* m_body;
    QLabel* m_counter;
    QPushButton* m_back;
    QPushButton* m_next;
    QPushButton* m_skip;
    QPushButton* m_guide;
    bool m_showGuide = false;
};
