#pragma once

#include <QObject>

#include <functional>

class QPoint;
class QWidget;

// Hands the context-menu events that a pane's file views leave to their
// pane (a right click, the Menu key) to one handler, with the place on
// screen and whether the keyboard asked. Without a handler the events go on
// as if it were not there.
class PaneContextMenuTrigger : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(const QPoint& globalPos, bool fromKeyboard)>;

    explicit PaneContextMenuTrigger(QWidget& pane);

    void setHandler(Handler handler) { m_handler = std::move(handler); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_pane;
    Handler m_handler;
};
