#pragma once

#include <QObject>
#include <QPointer>

class KeyboardHandler;
class QWidget;

// Offers the key presses of a main window to the key dispatcher before the
// widgets handle them. Watched file views would otherwise use the keys for
// their own cursor and Tab for the focus chain; the main view and the
// window receive the keys that no widget inside took. Each press reaches
// the dispatcher once: at the first watched widget it arrives at.
class KeyDispatchFilter : public QObject
{
    Q_OBJECT

public:
    explicit KeyDispatchFilter(KeyboardHandler& handler, QObject* parent = nullptr);

    // Installs the filter on the widget.
    void watch(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool offeredBefore(const QWidget* receiver) const;

    KeyboardHandler& m_handler;
    QList<QPointer<QWidget>> m_watched;
};
