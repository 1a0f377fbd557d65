/*
 * Delivers synthetic Ctrl+W presses while a ModalWindowCloser filters the whole application's
 * events, and checks both outcomes: an open modal alert finishes, and without one the press
 * reaches the widget. sendEvent is synchronous, so results can be read straight after each press.
 */
#include "Quillmast/ui/app/ModalWindowCloser.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Remembers the keys that reached it.
class KeyRecorder : public QWidget
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
};

class ModalWindowCloserTest : public ::testing::Test
{
protected:
    // Qt drops a filter when the filter object dies, so m_closer's destruction with the fixture
    // ends the filtering between tests.
    ModalWindowCloserTest() { qApp->installEventFilter(&m_closer); }

    static bool press(QWidget* widget, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_W, modifiers, QStringLiteral("w"));
        return QApplication::sendEvent(widget, &event);
    }

    ModalWindowCloser m_closer;
};

TEST_F(ModalWindowCloserTest, CtrlWDismissesTheModalAlert)
{
    // WA_DeleteOnClose lets Qt delete the alert once closed; QPointer then turns null, which the
    // last check accepts alongside a merely hidden alert.
    QPointer<QMessageBox> alert = new QMessageBox(QMessageBox::Warning, "Title", "Text");
    QPushButton* keep = alert->addButton("Keep Running", QMessageBox::RejectRole);
    alert->addButton("Quit and Stop", QMessageBox::AcceptRole);
    alert->setEscapeButton(keep);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::ApplicationModal);
    int finished = 0;
    QObject::connect(alert, &QDialog::finished, [&finished] { ++finished; });
    alert->open();

    // Alt is held too, so an extra modifier must not stop the dismissal.
    press(alert, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(!alert || !alert->isVisible());
}

TEST_F(ModalWindowCloserTest, WithoutAModalWindowOrWithoutCtrlTheKeyGoesOn)
{
    KeyRecorder widget;
    widget.show();
    press(&widget, Qt::ControlModifier);
    press(&widget, Qt::NoModifier);
    EXPECT_EQ(widget.keys, QList<int>({Qt::Key_W, Qt::Key_W}));
}

}  // namespace
