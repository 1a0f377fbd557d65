#pragma once

#include <QObject>
#include <QPointer>

class QWindow;

// Keeps a utility window out of a dialog's way: when a window it overlaps
// opens a dialog of its own (window-modal), the panel steps behind that
// window, and comes to the front again once the dialog has closed.
class PanelSheetAvoidance : public QObject
{
    Q_OBJECT

public:
    // Watches the whole application for as long as the panel lives.
    static PanelSheetAvoidance* install(QWidget& panel);

    // The window the panel stepped behind and waits for; null when none.
    QWindow* steppedBehind() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PanelSheetAvoidance(QWidget& panel);

    void stepBehind(QWindow& window);
    void comeBack();

    QWidget& m_panel;
    QPointer<QWindow> m_behind;
};
