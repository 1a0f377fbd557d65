#pragma once

#include <QList>
#include <QString>

// The part of the main window a tour step puts its spotlight on.
enum class TourAnchor { none, panes, sidebar, preview, functionKeyBar };

// One step of the first-launch tour.
struct TourStep
{
    QString title;
    QString body;
    TourAnchor anchor = TourAnchor::none;
    // Shows the button that opens Quillmast Help.
    bool showGuide = false;
    // Opens the preview panel while the step is shown.
    bool opensPreview = false;

    bool operator==(const TourStep&) const = default;
};

// What the tour's steps depend on when it starts.
struct TourLayout
{
    bool sidebarVisible = false;
    // The function-key bar is shown (more than 2 pixels high).
    bool functionKeyBarShown = false;
};

// The steps for the window as it is: seven to nine.
QList<TourStep> buildTourSteps(const TourLayout& layout);

// The guide button's title.
inline const QString tourGuideButtonTitle = QStringLiteral("Open Quillmast Help \u2197");
