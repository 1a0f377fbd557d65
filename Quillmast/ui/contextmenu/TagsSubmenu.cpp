/*
 * Builds the tag menu in one pass over the items. build() first collects one set of tags per item
 * and the union of them; addTagItem() then counts how many sets hold a tag, which gives its check
 * mark, swatch and "tagState". The standard tags come from a fixed list, the rest from the union.
 * The states are a snapshot, and a choice goes to the registry, which must outlive the menu.
 */
#include "Quillmast/ui/contextmenu/TagsSubmenu.h"

#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/tags/FinderTags.h"
#include "Quillmast/ui/pane/TagDots.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/NaturalCompare.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSet>

#include <algorithm>

namespace {

enum class TagState { off, on, mixed };

constexpr int kDotSize = 14;

QIcon dotIcon(const std::optional<QColor>& color, TagState state)
{
    QPixmap pixmap = TagDots::dotImage(color, kDotSize);
    // A menu item has no third check state, so the swatch carries it.
    if (state == TagState::mixed) {
        // The inner scope ends the painter before the pixmap is handed to the icon.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // White stands out on a coloured dot; a tag without a colour takes the system's label
        // colour.
        painter.setPen(QPen(color ? QColor(Qt::white) : systemColor(SystemColor::label), 2, Qt::SolidLine,
                            Qt::RoundCap));
        // With a 14 pixel swatch the dash runs from x 4.5 to 9.5 at height 7, so it is centred.
        painter.drawLine(QPointF(4.5, kDotSize / 2.0), QPointF(kDotSize - 4.5, kDotSize / 2.0));
    }
    return QIcon(pixmap);
}

QString stateName(TagState state)
{
    switch (state) {
    case TagState::off: return QStringLiteral("off");
    case TagState::on: return QStringLiteral("on");
    case TagState::mixed: return QStringLiteral("mixed");
    }
    return {};
}

void addTagItem(QMenu* menu, const QString& tag, const std::optional<QColor>& color,
                const QList<QSet<QString>>& tagSets, CommandRegistry& registry)
{
    const auto count = std::count_if(tagSets.begin(), tagSets.end(),
                                     [&tag](const QSet<QString>& tags) { return tags.contains(tag); });
    // Zero is tested first, so an empty item list gives off and not on. With three items, a tag on
    // two of them is mixed and on three is on.
    const TagState state = count == 0 ? TagState::off
        : count == tagSets.size()     ? TagState::on
                                      : TagState::mixed;
    QString title = tag;
    // Qt reads a single ampersand as a mnemonic mark, so "R&D" is shown through "R&&D". The data
    // and the command keep the tag unchanged.
    QAction* action
        = menu->addAction(dotIcon(color, state), title.replace(QLatin1Char('&'), QStringLiteral("&&")));
    action->setCheckable(true);
    action->setChecked(state == TagState::on);
    action->setData(tag);
    action->setProperty("tagState", stateName(state));
    QObject::connect(action, &QAction::triggered, menu, [&registry, tag] {
        CommandContext context;
        context.argument = tag;
        registry.run(CommandId::toggleTag, context);
    });
}

}  // namespace

QMenu* TagsSubmenu::build(const QList<FileItem>& items, CommandRegistry& registry, QWidget* parent)
{
    auto* menu = new QMenu(QStringLiteral("Tags"), parent);
    QList<QSet<QString>> tagSets;
    QSet<QString> all;
    for (const FileItem& item : items) {
        const std::optional<QStringList> listed = item.tags();
        // An empty listing still counts as listed; the path is read just when the item has no
        // listing at all.
        const QStringList tags = listed ? *listed : FinderTags::read(item.path());
        tagSets.append(QSet<QString>(tags.begin(), tags.end()));
        all.unite(tagSets.last());
    }
    for (const FinderTags::StandardTag& tag : FinderTags::standardTags())
        addTagItem(menu, tag.name, TagDots::dotColor(tag.colorIndex), tagSets, registry);
    QStringList others;
    for (const QString& tag : std::as_const(all)) {
        if (!FinderTags::isStandard(tag))
            others.append(tag);
    }
    // A QSet has no dependable order, so without this sort the tags could change places between
    // menus.
    std::sort(others.begin(), others.end(),
              [](const QString& a, const QString& b) { return naturalCompare(a, b) < 0; });
    if (!others.isEmpty())
        menu->addSeparator();
    for (const QString& tag : others) {
        const std::optional<int> index = FinderTags::colorIndex(tag);
        addTagItem(menu, tag, index ? TagDots::dotColor(*index) : std::nullopt, tagSets, registry);
    }
    return menu;
}
