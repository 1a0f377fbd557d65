/*
 * Builds the text key of a row from a prefix for its kind and the data that names it, once, when
 * the row is constructed. SidebarDragPayload later recognises rows by these prefixes, so the two
 * must change together.
 */
#include "Quillmast/model/sidebar/SidebarItem.h"

namespace {

// std::visit needs an overload for each alternative of Value; a new one without it does not
// compile.
struct IdOf
{
    QString operator()(const SidebarItemType::Header& header) const { return QStringLiteral("header-") + header.title; }
    QString operator()(const SidebarItemType::Device& device) const { return QStringLiteral("device-") + device.path; }
    QString operator()(const SidebarItemType::Bookmark& bookmark) const { return QStringLiteral("bookmark-") + bookmark.path; }
    QString operator()(const SidebarItemType::RecentFolder& folder) const { return QStringLiteral("recent-") + folder.path; }
    QString operator()(const SidebarItemType::Tag& tag) const { return QStringLiteral("tag-") + tag.name; }
    QString operator()(const SidebarItemType::Connection& connection) const
    {
        return QStringLiteral("connection-") + connection.type + u'-' + connection.name;
    }
    QString operator()(const SidebarItemType::SavedSearch& search) const
    {
        return QStringLiteral("saved-search-") + search.id.toString(QUuid::WithoutBraces).toUpper();
    }
};

}  // namespace

// The id is read from m_type, as the argument has been moved from; m_type must therefore stay
// declared before m_id.
SidebarItem::SidebarItem(SidebarItemType::Value type)
    : m_type(std::move(type))
    , m_id(idOf(m_type))
{
}

QString SidebarItem::idOf(const SidebarItemType::Value& type)
{
    return std::visit(IdOf{}, type);
}
