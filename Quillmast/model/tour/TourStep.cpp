/*
 * Builds the tour's ordered list of steps, leaving out those whose part of the window is not on
 * screen. The layout is read once, so a sidebar or key bar toggled later does not change a list
 * already built.
 */
#include "Quillmast/model/tour/TourStep.h"

QList<TourStep> buildTourSteps(const TourLayout& layout)
{
    // The order here is the order shown, and positions shift with the optional steps: the key bar
    // step has index 4 with the sidebar visible and 3 without it.
    QList<TourStep> steps;
    steps.append(
        {QStringLiteral("Welcome to Quillmast"),
         QStringLiteral("A fast, keyboard-first dual-pane file manager. This quick tour points out the "
                        "essentials \u2014 you can skip anytime."),
         TourAnchor::none});
    steps.append(
        {QStringLiteral("Two Panes, Side by Side"),
         QStringLiteral("Browse two folders at once and copy or move between them. Press Tab to switch "
                        "which pane is active."),
         TourAnchor::panes});
    // Left out entirely when hidden, as the spotlight would have nothing to frame.
    if (layout.sidebarVisible)
        steps.append(
            {QStringLiteral("The Sidebar"),
             QStringLiteral("Your devices, favorites, recent folders and tags live here. Press Ctrl+0 to "
                            "jump keyboard focus into it."),
             TourAnchor::sidebar});
    // Added whether or not the preview is open, unlike the sidebar and key bar steps: its last
    // flag, opensPreview, lets the tour open the panel itself. The false before it is showGuide.
    steps.append(
        {QStringLiteral("The Preview Pane"),
         QStringLiteral("Peek at files without opening them \u2014 images, text, media and more, with an "
                        "info panel. Toggle it any time with Ctrl+Alt+E."),
         TourAnchor::preview, false, true});
    if (layout.functionKeyBarShown)
        steps.append(
            {QStringLiteral("Function-Key Commands"),
             QStringLiteral("The classic commander row: F5 Copy, F6 Move, F7 New Folder, F8 Delete \u2014 "
                            "each acting between the two panes."),
             TourAnchor::functionKeyBar});
    // This step and the two after it describe things reached by a key press, so they have no
    // anchor and the bubble is centred.
    steps.append(
        {QStringLiteral("Search & Command Palette"),
         QStringLiteral("Press Ctrl+P for the command palette to jump to any file or action, or Ctrl+F "
                        "to filter the current folder as you type."),
         TourAnchor::none});
    steps.append(
        {QStringLiteral("Built-in Terminal"),
         QStringLiteral("Press the backtick key (`) to open an embedded terminal that stays in sync with "
                        "your current folder."),
         TourAnchor::none});
    steps.append(
        {QStringLiteral("Find Your Way: Hold F1"),
         QStringLiteral("Hold F1 at any time to reveal the shortcut that focuses each area \u2014 the "
                        "panes, the sidebar, the terminal. A quick tap opens the full shortcuts list."),
         TourAnchor::none});
    // The trailing true is showGuide, which offers the help button on this closing step only.
    steps.append(
        {QStringLiteral("That's the Tour!"),
         QStringLiteral("There's much more \u2014 remote connections, archives, git, themes and more in "
                        "the menus. For step-by-step guides, open Quillmast Help."),
         TourAnchor::none, true});
    return steps;
}
