/*
 * Shows the progress of one file operation and lets the user pause, cancel or slow it down. The
 * owner's updates and a half-second timer both go into the meter, and refresh() then copies the
 * meter's state into the widgets, so the labels and bars hold no state of their own. Pause and
 * resume go out through the activity registry, cancel through a callback, and the speed cap
 * through the shared throttle. dismiss() ends the panel's life.
 */
#include "Quillmast/ui/feedback/FileOperationProgressPanel.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/transfer/TransferSettings.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/transfer/TransferThrottle.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kWidth = 480;
constexpr int kCascadeStep = 24;

// A cap given by the caller wins, even zero; the stored local limit is read only when none was
// given.
qint64 startingCap(std::optional<qint64> given, UserDefaults& defaults)
{
    return given ? *given : TransferSettings(defaults).localLimit();
}

QLabel* label(QWidget* parent, int pointSize, QPalette::ColorRole role = QPalette::WindowText)
{
    auto* shown = new QLabel(parent);
    // File names and status texts are shown as they are, never read as markup.
    shown->setTextFormat(Qt::PlainText);
    QFont font = shown->font();
    font.setPointSize(pointSize);
    shown->setFont(font);
    if (role != QPalette::WindowText)
        shown->setForegroundRole(role);
    return shown;
}

}  // namespace

FileOperationProgressPanel::FileOperationProgressPanel(FileOperationType operation, int itemCount,
                                                       std::optional<qint64> defaultBytesPerSecond,
                                                       const AppContext& app)
    : QWidget(nullptr, Qt::Tool)
    , m_activities(*app.activities)
    , m_meter(operation, itemCount, *app.clock)
    , m_throttle(std::make_shared<TransferThrottle>(startingCap(defaultBytesPerSecond, *app.defaults)))
{
    setupUi(operation);
    // Must follow setupUi, as it writes into the widgets made there.
    refresh();
}

FileOperationProgressPanel::~FileOperationProgressPanel() = default;

void FileOperationProgressPanel::setupUi(FileOperationType operation)
{
    setWindowTitle(ProgressMeter::windowTitle(operation));
    // A delete copies no data, so its panel hides the throttle controls and is 30 pixels lower.
    const bool throttled = operation != FileOperationType::delete_;
    setFixedSize(kWidth, throttled ? 170 : 140);

    m_titleLabel = label(this, 13);
    QFont bold = m_titleLabel->font();
    bold.setWeight(QFont::DemiBold);
    m_titleLabel->setFont(bold);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setRange(0, 100);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(20);
    m_busyBar = new QProgressBar(this);
    // Always busy, as its range is empty. It shares its place with m_progressBar, and refresh()
    // shows just one of the two.
    m_busyBar->setRange(0, 0);
    m_busyBar->setTextVisible(false);
    m_busyBar->setFixedHeight(20);
    m_currentFileLabel = label(this, 11, QPalette::PlaceholderText);
    m_statusLabel = label(this, 10, QPalette::PlaceholderText);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(10);
    m_statusLabel->setFont(mono);
    // The label's text no longer asks for a width, so a long status can't push against the fixed
    // panel size.
    m_statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_throttleLabel = label(this, 11, QPalette::PlaceholderText);
    m_throttleLabel->setText(QStringLiteral("Throttle:"));
    m_throttlePopup = new QComboBox(this);
    for (const auto& option : ProgressMeter::throttleOptions())
        m_throttlePopup->addItem(option.label, option.bytesPerSecond);
    // A cap off the list is shown as one more item, as the Transfers page
    // shows it, so the menu never claims "Unlimited" under a cap.
    const qint64 cap = m_throttle->bytesPerSecond();
    if (const auto index = ProgressMeter::throttleIndex(cap)) {
        m_throttlePopup->setCurrentIndex(*index);
    } else {
        m_throttlePopup->addItem(formatByteCount(cap) + QStringLiteral("/s"), cap);
        m_throttlePopup->setCurrentIndex(m_throttlePopup->count() - 1);
    }
    // activated comes only from the user's choice, not from setCurrentIndex, so choosing the
    // starting item above doesn't write the cap back.
    connect(m_throttlePopup, &QComboBox::activated, this, &FileOperationProgressPanel::throttleChanged);
    m_throttleLabel->setVisible(throttled);
    m_throttlePopup->setVisible(throttled);

    m_pauseButton = new QPushButton(QStringLiteral("Pause"), this);
    // Without an activity id there is nothing to pause; setActivityID reveals the button.
    m_pauseButton->setVisible(false);
    connect(m_pauseButton, &QPushButton::clicked, this, &FileOperationProgressPanel::pauseButtonClicked);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    connect(m_cancelButton, &QPushButton::clicked, this, &FileOperationProgressPanel::cancelButtonClicked);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_throttleLabel);
    bottom->addSpacing(6);
    bottom->addWidget(m_throttlePopup);
    bottom->addStretch();
    bottom->addWidget(m_pauseButton);
    bottom->addSpacing(8);
    bottom->addWidget(m_cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(0);
    layout->addWidget(m_titleLabel);
    layout->addSpacing(12);
    layout->addWidget(m_progressBar);
    layout->addWidget(m_busyBar);
    layout->addSpacing(8);
    layout->addWidget(m_currentFileLabel);
    layout->addSpacing(4);
    layout->addWidget(m_statusLabel);
    layout->addStretch();
    layout->addLayout(bottom);

    // Only set up here: show() starts it and dismiss() stops it.
    m_tickTimer = new QTimer(this);
    m_tickTimer->setInterval(500);
    connect(m_tickTimer, &QTimer::timeout, this, &FileOperationProgressPanel::tick);
}

// With a widget given, the panel becomes a child of that widget's window and is placed over it;
// with null it keeps its parent and position. Earlier panels are found as direct children of the
// same window, which is why each panel has to be reparented here for the next one to see it.
void FileOperationProgressPanel::show(QWidget* relativeTo)
{
    if (relativeTo) {
        QWidget* window = relativeTo->window();
        QList<QPoint> others;
        for (auto* panel : window->findChildren<FileOperationProgressPanel*>(Qt::FindDirectChildrenOnly)) {
            if (panel != this && panel->isVisible())
                others.append(panel->pos());
        }
        // A child window of the parent stays above it and goes with it.
        setParent(window, windowFlags());
        QScreen* screen = window->screen();
        move(origin(size(), window->frameGeometry(), others,
                    screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt));
    }
    QWidget::show();
    m_tickTimer->start();
}

// Centres the panel on the parent frame, steps it away from other panels and then keeps it on the
// screen. For a 480 by 170 panel and a 1000 by 700 frame at (100, 50) that gives (360, 315); if
// another panel is there, (384, 339).
QPoint FileOperationProgressPanel::origin(const QSize& size, const QRect& parentFrame,
                                          const QList<QPoint>& otherPanels,
                                          const std::optional<QRect>& screenArea)
{
    // QRect::center() rounds an even extent down by one.
    QPoint point(parentFrame.x() + (parentFrame.width() - size.width()) / 2,
                 parentFrame.y() + (parentFrame.height() - size.height()) / 2);
    const auto taken = [&otherPanels](const QPoint& at) {
        return std::any_of(otherPanels.begin(), otherPanels.end(), [&at](const QPoint& other) {
            // Near counts as taken: both coordinates must differ by less than 4 pixels, so a panel
            // moved only slightly by hand still causes a step.
            return std::abs(other.x() - at.x()) < 4 && std::abs(other.y() - at.y()) < 4;
        });
    };
    // The limit of 20 steps ends the search even if every spot is taken.
    for (int moves = 0; moves < 20 && taken(point); ++moves)
        point += QPoint(kCascadeStep, kCascadeStep);
    if (!screenArea)
        return point;
    const QRect& area = *screenArea;
    // QRect::right() and bottom() are the last pixel inside, hence the + 1: on an area from 0 to
    // 1919 a 480 wide panel starts at 1440 at most. On an area smaller than the panel the right
    // and bottom limits win, as they are applied last.
    return {std::min(std::max(point.x(), area.left()), area.right() + 1 - size.width()),
            std::min(std::max(point.y(), area.top()), area.bottom() + 1 - size.height())};
}

// Deletion waits for the event loop, because this also runs inside the cancel button's own click.
// Callers must drop their pointer afterwards.
void FileOperationProgressPanel::dismiss()
{
    m_tickTimer->stop();
    if (isVisible())
        close();
    deleteLater();
}

void FileOperationProgressPanel::setItemCount(int count, std::optional<int> fileCount,
                                              FileOperationType operation)
{
    m_meter.setItemCount(count, fileCount, operation);
    refresh();
}

void FileOperationProgressPanel::updateProgress(const QString& currentFile, qint64 bytesCompleted,
                                                qint64 bytesTotal, int filesCompleted, int filesTotal)
{
    m_meter.updateProgress(currentFile, bytesCompleted, bytesTotal, filesCompleted, filesTotal);
    refresh();
}

void FileOperationProgressPanel::setPreflightStatus(const QString& text, std::optional<double> fraction)
{
    m_meter.setPreflightStatus(text, fraction);
    refresh();
}

void FileOperationProgressPanel::setRetryStatus(const QString& text)
{
    m_meter.setRetryStatus(text);
    refresh();
}

void FileOperationProgressPanel::setPaused(bool paused)
{
    m_meter.setPaused(paused);
    // The text is taken from the meter, not from the argument, so the button agrees with what
    // pauseButtonClicked will test.
    m_pauseButton->setText(m_meter.isPaused() ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    refresh();
}

// Passing none takes the pause button away again.
void FileOperationProgressPanel::setActivityID(const std::optional<QUuid>& id)
{
    m_activityID = id;
    m_pauseButton->setVisible(id.has_value());
}

// Runs without new progress too, so what the meter derives from the clock doesn't stand still
// between updates.
void FileOperationProgressPanel::tick()
{
    m_meter.tick();
    refresh();
}

void FileOperationProgressPanel::refresh()
{
    m_titleLabel->setText(m_meter.title());
    const QFontMetrics metrics(m_currentFileLabel->font());
    // The width is the panel's less its two 20 pixel margins, 440. Cutting the middle keeps the
    // start and the extension readable, and the tooltip has the full text.
    m_currentFileLabel->setText(metrics.elidedText(m_meter.currentFile(), Qt::ElideMiddle, kWidth - 40));
    m_currentFileLabel->setToolTip(m_meter.currentFile());
    m_statusLabel->setText(m_meter.statusText());
    // The two calls are opposites, so exactly one bar takes up room in the layout.
    m_busyBar->setVisible(m_meter.isBusy());
    m_progressBar->setVisible(!m_meter.isBusy());
    m_progressBar->setValue(int(m_meter.barPercent()));
}

void FileOperationProgressPanel::pauseButtonClicked()
{
    if (!m_activityID)
        return;
    // The look changes when the owner's handler calls setPaused.
    if (m_meter.isPaused())
        m_activities.resumeActivity(*m_activityID);
    else
        m_activities.pauseActivity(*m_activityID);
}

void FileOperationProgressPanel::cancelButtonClicked()
{
    // Set before the callback, so a handler that looks at the panel already finds it cancelled.
    // The callback may be unset; the panel goes away either way.
    m_isCancelled = true;
    if (m_onCancel)
        m_onCancel();
    dismiss();
}

// Each item carries its cap in bytes per second as data, so the label is never parsed. The new cap
// goes into the shared throttle, where other holders of the pointer find it without being told.
void FileOperationProgressPanel::throttleChanged(int index)
{
    if (index >= 0 && index < m_throttlePopup->count())
        m_throttle->setBytesPerSecond(m_throttlePopup->itemData(index).toLongLong());
}
