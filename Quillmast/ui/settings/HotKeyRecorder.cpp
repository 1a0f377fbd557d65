/*
 * Records a system-wide shortcut by swapping the stored chord's registration for an
 * application-wide key filter. Pressing the button unregisters the chord and creates the monitor,
 * whose existence is itself the recording state. The monitor hands each key press to takeKey,
 * which cancels, waits for more, beeps or passes a usable chord to accept. There the monitor goes
 * first, then the chord is stored and kept only if it ends up registered. The button text is read
 * back from the hot key object, so it has to be refreshed after each change there.
 */
#include "Quillmast/ui/settings/HotKeyRecorder.h"

#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/keyboard/CustomKeyboardShortcut.h"
#include "Quillmast/model/keyboard/GlobalHotKey.h"
#include "Quillmast/ui/settings/KeyPressMonitor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace {

bool isModifierKey(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_Shift
        || key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_AltGr || key == Qt::Key_CapsLock
        || key == Qt::Key_NumLock || key == Qt::Key_Hyper_L || key == Qt::Key_Hyper_R;
}

// Relies on Qt numbering its function keys consecutively; F21 and above fail the test and so need
// a modifier.
bool isFunctionKey(int key)
{
    return key >= Qt::Key_F1 && key <= Qt::Key_F20;
}

}  // namespace

HotKeyRecorder::HotKeyRecorder(GlobalHotKey& hotKey, UserPrompter& prompter, std::function<void()> beep,
                               QWidget* parent)
    : QWidget(parent)
    , m_hotKey(hotKey)
    , m_prompter(prompter)
    , m_beep(std::move(beep))
    , m_button(new QPushButton)
    , m_clearButton(new QPushButton(QStringLiteral("Clear")))
{
    m_button->setObjectName(QStringLiteral("globalHotKeyButton"));
    m_button->setMinimumWidth(150);
    m_clearButton->setObjectName(QStringLiteral("clearGlobalHotKey"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_button);
    row->addWidget(m_clearButton);
    row->addStretch();
    connect(m_button, &QPushButton::clicked, this, &HotKeyRecorder::recordGlobalHotKey);
    connect(m_clearButton, &QPushButton::clicked, this, &HotKeyRecorder::clearGlobalHotKey);
    updateGlobalHotKeyButton();
}

// Cancelling here, while the button still exists, registers the stored chord again; otherwise
// closing the page mid-recording would leave it unregistered.
HotKeyRecorder::~HotKeyRecorder()
{
    if (isRecording())
        cancelRecording();
}

void HotKeyRecorder::updateGlobalHotKeyButton()
{
    const std::optional<CustomKeyboardShortcut> stored = m_hotKey.shortcut();
    m_button->setText(stored ? stored->displayString() : recordTitle);
}

void HotKeyRecorder::recordGlobalHotKey()
{
    if (isRecording()) {
        cancelRecording();
        return;
    }
    m_hotKey.unregister();
    m_button->setText(recordingTitle);
    // The guarded pointer lets a late key press pass through unhandled once the recorder is gone.
    QPointer<HotKeyRecorder> self(this);
    m_monitor = std::make_unique<KeyPressMonitor>(
        [self] { return !self.isNull(); },
        [self](QKeyEvent* event) { return self ? self->takeKey(event) : false; });
}

void HotKeyRecorder::cancelRecording()
{
    removeGlobalHotKeyMonitor();
    m_hotKey.register_();
    updateGlobalHotKeyButton();
}

void HotKeyRecorder::clearGlobalHotKey()
{
    removeGlobalHotKeyMonitor();
    m_hotKey.setShortcut(std::nullopt);
    updateGlobalHotKeyButton();
}

void HotKeyRecorder::removeGlobalHotKeyMonitor()
{
    m_monitor.reset();
}

// The key filter covers the whole application, so a hidden recorder would go on swallowing keys
// typed elsewhere.
void HotKeyRecorder::hideEvent(QHideEvent* event)
{
    if (isRecording())
        cancelRecording();
    QWidget::hideEvent(event);
}

bool HotKeyRecorder::takeKey(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        cancelRecording();
        return true;
    }
    // A modifier alone is the start of a chord, not one.
    if (isModifierKey(key))
        return true;
    // The keypad flag is dropped so that Ctrl with a keypad key is held as plain Ctrl.
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
    const std::optional<CustomKeyboardShortcut> shortcut = CustomKeyboardShortcut::fromQtKey(key, held);
    const bool hasChordModifier = held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Shift+A beeps, since Shift is no chord modifier, while F5 alone passes. After a beep the
    // monitor stays, so the next press gets another try.
    if (!shortcut || (!hasChordModifier && !isFunctionKey(key))) {
        if (m_beep)
            m_beep();
        return true;
    }
    accept(*shortcut);
    return true;
}

void HotKeyRecorder::accept(const CustomKeyboardShortcut& shortcut)
{
    removeGlobalHotKeyMonitor();
    const bool byDesktop = GlobalHotKey::isUsedByMacOS(shortcut);
    if (byDesktop)
        m_hotKey.setShortcut(std::nullopt);
    else
        m_hotKey.setShortcut(shortcut);
    updateGlobalHotKeyButton();
    // Registration shows whether the chord was free. A refused chord leaves nothing stored; the
    // earlier shortcut does not come back.
    if (!byDesktop && m_hotKey.isRegistered())
        return;
    tellInUse(shortcut.displayString(), byDesktop);
    m_hotKey.setShortcut(std::nullopt);
    updateGlobalHotKeyButton();
}

// The text is taken by value because accept does not await this task, and its temporary string may
// be gone before the alert is answered.
QCoro::Task<> HotKeyRecorder::tellInUse(QString display, bool byDesktop)
{
    const QString text = byDesktop
        ? QStringLiteral("The desktop uses this shortcut itself. Choose a different one, "
                         "or turn it off in the desktop's keyboard settings first.")
        : QStringLiteral("Another app already uses this shortcut. Choose a different one.");
    Alert alert
        = Alert::message(AlertStyle::warning, display + QStringLiteral(" is already in use"), text, window());
    co_await m_prompter.ask(std::move(alert));
}
