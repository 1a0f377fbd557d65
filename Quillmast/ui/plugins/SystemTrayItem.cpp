/*
 * Keeps one QSystemTrayIcon in step with a title and an icon name. Each setter stores its value
 * and calls redraw, which picks between the named theme icon and letters drawn from the title. A
 * plain click on the icon runs the callback given at construction.
 */
#include "Quillmast/ui/plugins/SystemTrayItem.h"

#include <QCoreApplication>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {

// The first letter of each of the title's first two words.
QString initials(const QString& title)
{
    // "disk usage monitor" gives "DU"; an empty title gives no letters, and the icon is then the
    // bare rounded square.
    QString letters;
    for (const QString& word : title.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 2))
        letters += word.left(1).toUpper();
    return letters;
}

QIcon lettersIcon(const QString& title)
{
    QPixmap pixmap(SystemTrayItem::iconSize, SystemTrayItem::iconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x55, 0x66, 0x77));
    painter.drawRoundedRect(pixmap.rect(), 4, 4);
    QFont font = painter.font();
    // Two letters need the smaller size to fit the square of iconSize pixels.
    font.setPixelSize(initials(title).size() > 1 ? 9 : 12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, initials(title));
    return QIcon(pixmap);
}

}  // namespace

SystemTrayItem::SystemTrayItem(std::function<void()> activated)
    : m_icon(new QSystemTrayIcon)
{
    QObject::connect(m_icon, &QSystemTrayIcon::activated, m_icon,
                     [activated = std::move(activated)](QSystemTrayIcon::ActivationReason reason) {
                         // Only a plain click counts; double, middle and context clicks carry
                         // other reasons and are ignored.
                         if (reason == QSystemTrayIcon::Trigger)
                             activated();
                     });
    redraw();
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_icon->show();
}

SystemTrayItem::~SystemTrayItem()
{
    // Plug-ins still running when the application is gone take their icons with the process.
    if (!m_icon || !QCoreApplication::instance())
        return;
    // The icon leaves the tray now, and the disconnect keeps clicks from reaching the callback
    // while the deletion waits for the event loop.
    m_icon->hide();
    m_icon->disconnect();
    m_icon->deleteLater();
}

void SystemTrayItem::setTitle(const QString& title)
{
    m_title = title;
    m_icon->setToolTip(title);
    redraw();
}

void SystemTrayItem::setIconName(const QString& name)
{
    m_iconName = name;
    redraw();
}

void SystemTrayItem::redraw()
{
    // An empty name selects the letters, so clearing the name brings them back.
    if (m_iconName.isEmpty())
        m_icon->setIcon(lettersIcon(m_title));
    else
        m_icon->setIcon(QIcon(QIcon::fromTheme(m_iconName).pixmap(iconSize, iconSize)));
}
