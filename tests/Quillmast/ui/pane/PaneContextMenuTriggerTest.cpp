/*
 * Checks that a trigger attached to a pane turns context-menu events into calls of a handler.
 * Events are sent to a file view inside the pane; the view leaves them alone, so Qt offers them to
 * the pane and, if the pane does not accept, to the outer window, which counts them. That count
 * tells whether the trigger took an event or let it pass.
 */
#include "Quillmast/ui/pane/PaneContextMenuTrigger.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Records the context-menu events that reach it.
class Outer : public QWidget
{
public:
    int received = 0;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // Counting and accepting go together: an accepted event stops here, and the count is the
        // proof that it came this far.
        ++received;
        event->accept();
    }
};

// A pane inside a window, with a file view that leaves context-menu events
// to its parent, as the pane's views do.
class PaneContextMenuTriggerTest : public ::testing::Test
{
protected:
    // Sends the event to the file view, as a right click or a menu key does.
    bool send(QContextMenuEvent::Reason reason, QPoint globalPos = QPoint(40, 50))
    {
        // The event carries both positions, so the local one is derived from the global one to
        // keep them in agreement.
        QContextMenuEvent event(reason, m_fileView->mapFromGlobal(globalPos), globalPos);
        QApplication::sendEvent(m_fileView, &event);
        // True when a widget on the way up accepted it, be it the pane or the window. Use the
        // window's count to tell the two apart.
        return event.isAccepted();
    }

    // The window must be declared first: the pane is created as its child and the view as the
    // pane's, so both are deleted with it.
    Outer m_window;
    QWidget* m_pane = new QWidget(&m_window);
    QWidget* m_fileView = new QWidget(m_pane);
    PaneContextMenuTrigger* m_trigger = new PaneContextMenuTrigger(*m_pane);
};

struct ReasonCase
{
    const char* name;
    QContextMenuEvent::Reason reason;
    bool fromKeyboard;
};

class PaneContextMenuTriggerReasons : public PaneContextMenuTriggerTest,
                                      public ::testing::WithParamInterface<ReasonCase>
{
};

TEST_P(PaneContextMenuTriggerReasons, HandlerGetsThePlaceAndWhetherTheKeyboardAsked)
{
    // Stays empty if the handler is not called, which separates a missing call from one with wrong
    // values.
    std::optional<std::pair<QPoint, bool>> asked;
    m_trigger->setHandler([&](const QPoint& globalPos, bool fromKeyboard) {
        asked = {globalPos, fromKeyboard};
    });

    EXPECT_TRUE(send(GetParam().reason, QPoint(40, 50)));

    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(asked->first, QPoint(40, 50));
    EXPECT_EQ(asked->second, GetParam().fromKeyboard);
    EXPECT_EQ(m_window.received, 0) << "the pane took the event";
}

// Just the Keyboard reason counts as the keyboard. Other is reported like a mouse click.
INSTANTIATE_TEST_SUITE_P(Reasons, PaneContextMenuTriggerReasons,
                         ::testing::Values(ReasonCase{"mouse", QContextMenuEvent::Mouse, false},
                                           ReasonCase{"keyboard", QContextMenuEvent::Keyboard, true},
                                           ReasonCase{"other", QContextMenuEvent::Other, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaneContextMenuTriggerTest, WithoutHandlerTheEventGoesOnToTheWindow)
{
    send(QContextMenuEvent::Mouse);
    EXPECT_EQ(m_window.received, 1);

    // An empty handler must behave as if none had been set, so the window's count rises from 1 to
    // 2.
    m_trigger->setHandler({});
    send(QContextMenuEvent::Keyboard);
    EXPECT_EQ(m_window.received, 2) << "a cleared handler takes nothing either";
}

}  // namespace
