#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace test {

// The visible top-level window of type W once the event loop has shown it
// (the last one found, should there be several), or null when none comes.
template <typename W> W* shownWindow()
{
    W* found = nullptr;
    (void)QTest::qWaitFor(
        [&found] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* window = qobject_cast<W*>(widget);
                if (window && window->isVisible())
                    found = window;
            }
            return found != nullptr;
        },
        5000);
    return found;
}

}  // namespace test
