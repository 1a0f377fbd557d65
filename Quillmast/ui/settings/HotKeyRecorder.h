#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

struct CustomKeyboardShortcut;
class GlobalHotKey;
class KeyPressMonitor;
class QLabel;
class QPushButton;
class UserPrompter;

// The show/hide shortcut's recorder: a button that shows the stored
// shortcut and, pressed, takes the next chord of the keyboard, and "Clear".
// While it records, the stored chord is released so that pressing it
// reaches the recorder; every way out (Escape, the button again, a chord
// taken or refused, Clear, hiding) registers the stored one again, or none.
// A chord needs Ctrl, Alt or Super unless it is F1 to F20; others beep.
class HotKeyRecorder : public QWidget
{
    Q_OBJECT

public:
    static inline const QString recordTitle = QStringLiteral("Record Shortcut");
    static inline const QString recordingTitle = QStringLiteral("Press keys… (⎋ cancels)");

    HotKeyRecorder(GlobalHotKey& hotKey, UserPrompter& prompter, std::function<void()> beep,
                   QWidget* parent = nullptr);
    ~HotKeyRecorder() override;

    QPushButton* recordButton() const { return m_button; }
    QPushButton* clearButton() const { return m_clearButton; }
    bool isRecording() const { return m_monitor != nullptr; }

    void recordGlobalHotKey();
    void clearGlobalHotKey();
    void updateGlobalHotKeyButton();
    // Ends a recording as Escape does.
    void cancelRecording();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    bool takeKey(QKeyEvent* event);
    void removeGlobalHotKeyMonitor();
    void accept(const CustomKeyboardShortcut& shortcut);
    QCoro::Task<> tellInUse(QString display, bool byDesktop);

    GlobalHotKey& m_hotKey;
    UserPrompter& m_prompter;
    std::function<void()> m_beep;
    QPushButton* m_button;
    QPushButton* m_clearButton;
    std::unique_ptr<KeyPressMonitor> m_monitor;
};
