/*
 * Shows live figures about the running process in a small floating panel. show() builds the panel,
 * starts the meter, watches the application's events for frames and starts a timer; hide() undoes
 * all of it, so nothing is measured while the overlay is off. The event filter feeds frames to the
 * meter, and refresh() adds memory and I/O readings and writes the meter's text into the label.
 */
#include "Quillmast/ui/feedback/DebugOverlay.h"

#include "Quillmast/model/feedback/PerfStats.h"

#include "TessalCore/platform/UserDefaults.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <unistd.h>

namespace {

QByteArray readProcFile(const char* path)
{
    // /proc files report no size, so they are read to the end.
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Made on first use with the application as its parent, so a QApplication must exist by then.
DebugOverlay& DebugOverlay::shared()
{
    static auto* overlay = new DebugOverlay(qApp);
    return *overlay;
}

bool DebugOverlay::isEnabled(const UserDefaults& defaults)
{
    // A setting that was never stored counts as off.
    return defaults.boolValue(enabledKey).value_or(false);
}

void DebugOverlay::setEnabled(UserDefaults& defaults, bool enabled)
{
    defaults.set(enabledKey, enabled);
    if (enabled)
        shared().show();
    else
        shared().hide();
}

void DebugOverlay::startIfEnabled(const UserDefaults& defaults)
{
    if (isEnabled(defaults))
        shared().show();
}

void DebugOverlay::show()
{
    // A second call while the panel is up must not add another timer or restart the meter.
    if (m_panel)
        return;
    auto* panel = new QWidget(nullptr,
                              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                  | Qt::WindowDoesNotAcceptFocus);
    // The panel must not take the focus from the window being watched.
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowTitle(QStringLiteral("Debug Overlay"));
    panel->setObjectName(QStringLiteral("debugOverlay"));
    panel->setStyleSheet(
        QStringLiteral("#debugOverlay { background: rgba(0, 0, 0, 158); border-radius: 8px; }"
                       "QLabel { color: white; }"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->resize(330, 76);
    m_label = new QLabel(panel);
    m_label->setTextFormat(Qt::PlainText);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(11);
    m_label->setFont(font);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addWidget(m_label);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect visible = screen->availableGeometry();
        panel->move(visible.left() + 12, visible.bottom() - 12 - panel->height());
    }
    m_panel = panel;
    // The meter starts before the filter goes in, so the first counted frame already has a
    // starting time.
    m_meter.startFrames(PerfStats::now());
    qApp->installEventFilter(this);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &DebugOverlay::refresh);
    m_timer->start(250);
    // Filled once by hand, or the panel would stay blank for the first 250 ms.
    refresh();
    panel->show();
}

void DebugOverlay::hide()
{
    if (!m_panel)
        return;
    qApp->removeEventFilter(this);
    delete m_timer;
    m_timer = nullptr;
    // The label belongs to the panel, which is deleted on closing, so the plain pointer is cleared
    // first; refresh() and text() both test it.
    m_label = nullptr;
    m_panel->close();
    m_panel = nullptr;
    m_meter.startFrames(0);
}

QString DebugOverlay::text() const
{
    return m_label ? m_label->text() : QString();
}

void DebugOverlay::refresh()
{
    if (!m_label)
        return;
    // The kernel gives statm in pages, so the page size goes along to turn them into megabytes. A
    // file that can't be read arrives as empty bytes.
    const double memory = OverlayMeter::residentMB(readProcFile("/proc/self/statm"), sysconf(_SC_PAGESIZE));
    const double rate
        = m_meter.ioRate(OverlayMeter::ioBytes(readProcFile("/proc/self/io")), PerfStats::now());
    m_label->setText(m_meter.text(memory, rate));
}

bool DebugOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // A window paints what changed in one pass per update request, so each
    // request is one frame; the overlay's own repaints are not counted.
    if (event->type() == QEvent::UpdateRequest && watched->isWidgetType() && watched != m_panel)
        m_meter.frameTick(PerfStats::now());
    // The base class answers false, so the event goes on to its receiver: the filter only counts.
    return QObject::eventFilter(watched, event);
}
