/*
 * Splits rows that are already sorted into titled groups and puts a header row before each group.
 * An item's kind, modification date, size or first tag gives it a key of title and rank; items
 * with the same title share a group and keep their incoming order. The groups are then sorted by
 * rank and title and flattened into one list. The date boundaries are computed once per call, so
 * all items are measured against the same day.
 */
#include "Quillmast/model/pane/GroupHeaders.h"

#include "Quillmast/model/pane/KindDescriptions.h"
#include "TessalCore/core/NaturalCompare.h"

#include <QHash>
#include <QTimeZone>

#include <algorithm>

namespace {

struct GroupKey
{
    QString title;
    int order = 0;
};

// The year has to be read in the zone the boundaries use: 23:30 UTC on 31 December 2022 is already
// 2023 for a reference one hour ahead.
QDateTime inZoneOf(const QDateTime& moment, const QDateTime& reference)
{
    switch (reference.timeSpec()) {
    case Qt::LocalTime: return moment.toLocalTime();
    case Qt::UTC: return moment.toUTC();
    case Qt::OffsetFromUTC: return moment.toOffsetFromUtc(reference.offsetFromUtc());
    case Qt::TimeZone: return moment.toTimeZone(reference.timeZone());
    }
    return moment;
}

QDateTime startOfDay(QDate date, const QDateTime& reference)
{
    if (reference.timeSpec() == Qt::TimeZone)
        return date.startOfDay(reference.timeZone());
    return date.startOfDay(reference.timeSpec(), reference.offsetFromUtc());
}

// The calendar boundaries of the date groups, fixed once per grouping.
struct DateBounds
{
    explicit DateBounds(const QDateTime& now)
        : reference(now)
        , today(startOfDay(now.date(), now))
        , yesterday(today.addDays(-1))
        , weekAgo(today.addDays(-7))
        , monthAgo(today.addDays(-30))
        , yearStart(startOfDay(QDate(now.date().year(), 1, 1), now))
        , currentYear(now.date().year())
    {
    }

    // The tests run from newest to oldest, so the first boundary reached decides, and a date in
    // the future counts as Today. With now on 10 January 2024 the 30-day boundary is 11 December,
    // so 20 December 2023 gets Previous 30 Days and not 2023.
    GroupKey keyFor(const QDateTime& modified) const
    {
        if (modified >= today)
            return {QStringLiteral("Today"), 0};
        if (modified >= yesterday)
            return {QStringLiteral("Yesterday"), 1};
        if (modified >= weekAgo)
            return {QStringLiteral("Previous 7 Days"), 2};
        if (modified >= monthAgo)
            return {QStringLiteral("Previous 30 Days"), 3};
        if (modified >= yearStart)
            return {QStringLiteral("Earlier This Year"), 4};
        const int year = inZoneOf(modified, reference).date().year();
        // Year ranks stay above the fixed ones and grow with age: seen from 2024, 2023 gets 11 and
        // 2021 gets 13.
        return {QString::number(year), 10 + std::max(0, currentYear - year)};
    }

    QDateTime reference;
    QDateTime today;
    QDateTime yesterday;
    QDateTime weekAgo;
    QDateTime monthAgo;
    QDateTime yearStart;
    int currentYear;
};

QString withUpperFirstCharacter(const QString& text)
{
    if (text.isEmpty())
        return text;
    // A character stored as a surrogate pair takes two code units, which must be upper-cased
    // together.
    const qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(first).toUpper() + text.mid(first);
}

GroupKey sizeKey(const FileItem& item)
{
    if (item.isDirectory())
        return {QStringLiteral("Folders"), 0};
    if (item.size() == 0)
        return {QStringLiteral("Zero bytes"), 1};
    // Units are decimal and each upper limit is exclusive: exactly 100,000 bytes falls into the
    // next group.
    if (item.size() < 100'000)
        return {QStringLiteral("Under 100 KB"), 2};
    if (item.size() < 1'000'000)
        return {QStringLiteral("100 KB to 1 MB"), 3};
    if (item.size() < 100'000'000)
        return {QStringLiteral("1 MB to 100 MB"), 4};
    if (item.size() < 1'000'000'000)
        return {QStringLiteral("100 MB to 1 GB"), 5};
    return {QStringLiteral("Over 1 GB"), 6};
}

GroupKey tagsKey(const FileItem& item)
{
    // Only the first tag counts, so an item with several tags still appears in one group.
    if (item.tags() && !item.tags()->isEmpty())
        return {item.tags()->first(), 0};
    return {QStringLiteral("No Tags"), 1};
}

GroupKey keyFor(const FileItem& item, GroupBy by, const DateBounds& dates)
{
    switch (by) {
    case GroupBy::kind: return {withUpperFirstCharacter(kindDescription(item)), 0};
    case GroupBy::dateModified: return dates.keyFor(item.modificationDate());
    case GroupBy::size: return sizeKey(item);
    case GroupBy::tags: return tagsKey(item);
    case GroupBy::none: break;
    }
    return {};
}

struct Group
{
    GroupKey key;
    QList<FileItem> members;
};

}  // namespace

GroupedRows groupedWithHeaders(const QList<FileItem>& items, GroupBy by, const QDateTime& now)
{
    const DateBounds dates(now);
    std::vector<Group> groups;
    QHash<QString, size_t> groupOfTitle;
    for (const FileItem& item : items) {
        GroupKey key = keyFor(item, by, dates);
        auto found = groupOfTitle.constFind(key.title);
        if (found == groupOfTitle.cend()) {
            // An index is stored because push_back() may move the groups in memory. The title is
            // copied here, before key is moved from.
            found = groupOfTitle.insert(key.title, groups.size());
            groups.push_back(Group{std::move(key), {}});
        }
        groups[*found].members.append(item);
    }
    // Stable, so groups whose titles compare equal stay in the order their first items came.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        if (a.key.order != b.key.order)
            return a.key.order < b.key.order;
        return naturalCompare(a.key.title, b.key.title) < 0;
    });

    GroupedRows grouped;
    grouped.items.reserve(items.size() + qsizetype(groups.size()));
    for (size_t position = 0; position < groups.size(); ++position) {
        const Group& group = groups[position];
        grouped.items.append(FileItem::groupHeader(group.key.title, group.members.size(), int(position)));
        grouped.items.append(group.members);
    }
    grouped.headerCount = int(groups.size());
    return grouped;
}
