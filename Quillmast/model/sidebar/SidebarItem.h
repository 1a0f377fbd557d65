#pragma once

#include <QMap>
#include <QString>
#include <QUuid>

#include <variant>

// What one sidebar row below a section header shows, with its data. The
// model library links no GUI types, so a device carries the name of its
// icon and a tag its colour as a "#rrggbb" text.
namespace SidebarItemType {

struct Header
{
    QString title;
};
struct Device
{
    QString path;
    QString name;
    QString icon;
};
struct Bookmark
{
    QString path;
    QString name;
};
struct RecentFolder
{
    QString path;
    QString name;
};
struct Tag
{
    QString name;
    QString color;
};
struct Connection
{
    // The raw text of the connection's kind, such as "sftp".
    QString type;
    QString name;
    QMap<QString, QString> config;
};
struct SavedSearch
{
    QUuid id;
    QString name;
};

using Value = std::variant<Header, Device, Bookmark, RecentFolder, Tag, Connection, SavedSearch>;

}  // namespace SidebarItemType

// One row below a section header. Rows are told apart by identity, never by
// value; `id` is a text key made from the type when the row is created
// ("bookmark-/home/me", "saved-search-" + upper-case UUID), nothing escaped,
// so code outside the outline can recognise a row's kind by its prefix.
class SidebarItem
{
public:
    explicit SidebarItem(SidebarItemType::Value type);
    SidebarItem(const SidebarItem&) = delete;
    SidebarItem& operator=(const SidebarItem&) = delete;

    const SidebarItemType::Value& type() const { return m_type; }
    const QString& id() const { return m_id; }

    static QString idOf(const SidebarItemType::Value& type);

private:
    const SidebarItemType::Value m_type;
    const QString m_id;
};
