/*
 * Fills a combo box with the installed font families and keeps the stored choice selectable even
 * when it is not among them. An entry's item data, not its shown text, identifies the family. The
 * make function adds the families, a separator and the dialog entry in that order, then passes the
 * stored family to select, which counts on those two closing items.
 */
#include "Quillmast/ui/settings/FontFamilyPopup.h"

#include "Quillmast/ui/settings/SettingsPageParts.h"
#include "Quillmast/ui/theme/ThemeFonts.h"

#include <QComboBox>
#include <QFontDatabase>

#include <algorithm>

namespace fontfamilypopup {

const QStringList& listFamilies()
{
    static const QStringList families = {
        systemFamily,
        QStringLiteral("Monaco"),
        QStringLiteral("Menlo"),
        QStringLiteral("SF Mono"),
        QStringLiteral("JetBrains Mono"),
        QStringLiteral("Fira Code"),
        QStringLiteral("Source Code Pro"),
        QStringLiteral("Courier New"),
        QStringLiteral("Andale Mono"),
    };
    return families;
}

const QStringList& terminalFamilies()
{
    static const QStringList families = {
        systemFamily,
        QStringLiteral("Monaco"),
        QStringLiteral("Menlo"),
        QStringLiteral("SF Mono"),
        QStringLiteral("JetBrains Mono"),
        QStringLiteral("JetBrainsMono Nerd Font"),
        QStringLiteral("Hack Nerd Font"),
        QStringLiteral("FiraCode Nerd Font"),
        QStringLiteral("MesloLGS Nerd Font"),
        QStringLiteral("Fira Code"),
        QStringLiteral("Source Code Pro"),
        QStringLiteral("Courier New"),
        QStringLiteral("Andale Mono"),
    };
    return families;
}

QComboBox* make(const QStringList& families, const QString& key, const QString& stored,
                const std::function<bool(const QString&)>& isInstalled)
{
    QComboBox* box = settingsparts::popup(key, 200);
    for (const QString& family : families) {
        if (family == systemFamily)
            box->addItem(QStringLiteral("System Default"), family);
        else if (isInstalled(family))
            box->addItem(family, family);
    }
    box->insertSeparator(box->count());
    box->addItem(QStringLiteral("Other Monospace Fonts..."), panelItem);
    // A stored systemFamily that the list lacks is not passed on, since select would add it under
    // its raw name instead of "System Default".
    if (box->findData(stored) >= 0 || stored != systemFamily)
        select(box, stored);
    return box;
}

void select(QComboBox* box, const QString& family)
{
    int index = box->findData(family);
    if (index < 0) {
        // The separator and the dialog entry come last, so count minus 2 is the separator's place.
        // With 3 families the box holds 5 items: the new one goes in at 3 and the separator moves
        // to 4.
        index = std::max(0, box->count() - 2);
        box->insertItem(index, family, family);
    }
    box->setCurrentIndex(index);
}

QFont panelFont(const QString& family, double size)
{
    if (family != systemFamily && QFontDatabase::families().contains(family)) {
        QFont font(family);
        font.setPointSizeF(size);
        return font;
    }
    return ThemeFonts::monospacedSystemFont(size, QFont::Normal);
}

}  // namespace fontfamilypopup
