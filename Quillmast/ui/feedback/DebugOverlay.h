#pragma once

#include "Quillmast/model/feedback/OverlayMeter.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;
class UserDefaults;

// The debug overlay: a small frameless panel at the bottom left of the
// screen with the frame rate (from the windows' counted repaint passes),
// resident memory and disk I/O of this process from /proc/self, and the
// latest pane timings, refreshed four times a second. It follows the
// setting "debugOverlayEnabled".
class DebugOverlay : public QObject
{
    Q_OBJECT

public:
    static inline const QString enabledKey = QStringLiteral("debugOverlayEnabled");

    using QObject::QObject;

    static DebugOverlay& shared();

    static bool isEnabled(const UserDefaults& defaults);
    // Stores the setting, then shows or hides the shared overlay.
    static void setEnabled(UserDefaults& defaults, bool enabled);
    static void startIfEnabled(const UserDefaults& defaults);

    void show();
    void hide();
    // The panel while shown.
    QWidget* panel() const { return m_panel; }
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    QPointer<QWidget> m_panel;
    QLabel* m_label = nullptr;
    QTimer* m_timer = nullptr;
    OverlayMeter m_meter;
};
