/*
 * Builds the widgets that show one activity item, once, in the constructor: nothing here updates a
 * row later, so a changed item needs a new view. The static text functions turn the item into
 * title, detail and status strings without touching a widget, and the constructor puts their
 * results into labels. Status text and progress bar both ask isDeterminate, so a running row shows
 * a percentage exactly when its bar shows a fraction.
 */
#include "Quillmast/ui/feedback/ActivityRowView.h"

#include "Quillmast/model/activity/ActivityItem.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>

namespace {

// Trailing slashes go first, or a folder path would give an empty name: "/home/docs/" becomes
// "docs". A lone "/" is kept as it is, and text without a slash comes back whole, so an empty path
// stays empty.
QString lastComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash < 0 || trimmed.size() == 1 ? trimmed : trimmed.mid(slash + 1);
}

// The theme's icon is used where the theme has one, else the style's built-in one. The match is on
// the exact, case-sensitive operation name; other operations get the folder icon.
QIcon iconFor(const QString& operation, QStyle* style)
{
    if (operation == QLatin1String("Copy"))
        return QIcon::fromTheme(QStringLiteral("edit-copy"), style->standardIcon(QStyle::SP_FileIcon));
    if (operation == QLatin1String("Move"))
        return QIcon::fromTheme(QStringLiteral("go-next"), style->standardIcon(QStyle::SP_ArrowRight));
    if (operation == QLatin1String("Delete"))
        return QIcon::fromTheme(QStringLiteral("user-trash"), style->standardIcon(QStyle::SP_TrashIcon));
    if (operation == QLatin1String("Compress"))
        return QIcon::fromTheme(QStringLiteral("package-x-generic"),
                                style->standardIcon(QStyle::SP_DriveHDIcon));
    return style->standardIcon(QStyle::SP_DirIcon);
}

// Running and queued leave the switch and take the placeholder colour, as would a value outside
// the enum.
QColor statusColour(ActivityStatus status, const QPalette& palette)
{
    switch (status) {
    case ActivityStatus::paused: return QColor(0xff, 0x95, 0x00);
    case ActivityStatus::completed: return QColor(0x28, 0xa7, 0x45);
    case ActivityStatus::failed: return Qt::red;
    case ActivityStatus::cancelled: return palette.color(QPalette::Disabled, QPalette::WindowText);
    case ActivityStatus::running:
    case ActivityStatus::queued: break;
    }
    return palette.color(QPalette::PlaceholderText);
}

QLabel* smallLabel(const QString& text, int pointSize, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // File names and error texts may contain characters that look like markup; plain text keeps
    // QLabel from reading them as rich text.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    return label;
}

}  // namespace

ActivityRowView::ActivityRowView(const ActivityItem& item, QWidget* parent)
    : QWidget(parent)
    , m_detail(smallLabel(detailText(item), 10, this))
    , m_status(smallLabel(statusText(item), 10, this))
    , m_progress(new QProgressBar(this))
{
    auto* icon = new QLabel(this);
    icon->setPixmap(iconFor(item.operation, style()).pixmap(32, 32));
    // The icon has no text, so a screen reader is given the operation's name instead.
    icon->setAccessibleName(item.operation);
    QLabel* title = smallLabel(titleText(item), 12, this);
    QFont medium = title->font();
    medium.setWeight(QFont::Medium);
    title->setFont(medium);
    title->setToolTip(title->text());
    m_detail->setToolTip(m_detail->text());
    QPalette detailPalette = m_detail->palette();
    // Red only when detailText really shows the error: while the item is active it shows the file
    // or the progress, even if an error is set.
    const bool failedWithReason = item.error && !item.isActive();
    detailPalette.setColor(QPalette::WindowText,
                           failedWithReason ? QColor(Qt::red) : palette().color(QPalette::PlaceholderText));
    m_detail->setPalette(detailPalette);
    m_status->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_status->setFixedWidth(70);
    QPalette statusPalette = m_status->palette();
    statusPalette.setColor(QPalette::WindowText, statusColour(item.status, palette()));
    m_status->setPalette(statusPalette);

    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->setVisible(item.isActive());
    if (isDeterminate(item)) {
        // A thousand steps move the bar more finely than percent would: a progress of 0.4567 sets
        // 456.
        m_progress->setRange(0, 1000);
        m_progress->setValue(int(item.progress * 1000));
    } else {
        // Equal minimum and maximum make QProgressBar show its busy animation instead of a
        // fraction.
        m_progress->setRange(0, 0);
    }

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 8, 22, 8);
    layout->addWidget(icon, 0, 0, 3, 1, Qt::AlignVCenter);
    layout->addWidget(title, 0, 1);
    layout->addWidget(m_status, 0, 2);
    layout->addWidget(m_detail, 1, 1, 1, 2);
    layout->addWidget(m_progress, 2, 1, 1, 2);
    // The text column takes the spare width; icon and status keep theirs.
    layout->setColumnStretch(1, 1);
}

QString ActivityRowView::titleText(const ActivityItem& item)
{
    QString title = item.operation + QStringLiteral(": ") + lastComponent(item.source);
    if (item.destination)
        title += QStringLiteral(" \u2192 ") + lastComponent(*item.destination);
    return title;
}

QString ActivityRowView::detailText(const ActivityItem& item)
{
    if (item.isActive())
        return item.currentFile.isEmpty() ? item.formattedProgress() : item.currentFile;
    // An ended item without an error falls back to the raw name of its status.
    return item.error ? *item.error : toRaw(item.status);
}

QString ActivityRowView::statusText(const ActivityItem& item)
{
    switch (item.status) {
    case ActivityStatus::running:
        // The cast cuts off the fraction, so 0.999 shows as 99% and 100% waits for full progress.
        return isDeterminate(item) ? QString::number(int(item.progress * 100)) + QLatin1Char('%')
                                   : QStringLiteral("Running");
    case ActivityStatus::paused: return QStringLiteral("Paused");
    case ActivityStatus::queued: return QStringLiteral("Queued");
    case ActivityStatus::completed: return QStringLiteral("Done");
    case ActivityStatus::failed: return QStringLiteral("Failed");
    case ActivityStatus::cancelled: return QStringLiteral("Cancelled");
    }
    return {};
}

bool ActivityRowView::isDeterminate(const ActivityItem& item)
{
    return item.totalBytes > 0 || item.progress > 0;
}
