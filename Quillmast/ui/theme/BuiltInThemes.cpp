#include "Quillmast/ui/theme/BuiltInThemes.h"

#include "Quillmast/ui/theme/BridgeTheme.h"
#include "Quillmast/ui/theme/CobaltCommanderTheme.h"
#include "Quillmast/ui/theme/DefaultTheme.h"
#include "Quillmast/ui/theme/NightjarCommanderTheme.h"
#include "Quillmast/ui/theme/PaperTheme.h"

#include <QStringList>

namespace BuiltInThemes {

QList<std::shared_ptr<const Theme>> all()
{
    return {std::make_shared<DefaultTheme>(), std::make_shared<PaperTheme>(), std::make_shared<BridgeTheme>(),
            std::make_shared<CobaltCommanderTheme>(), std::make_shared<NightjarCommanderTheme>()};
}

QStringList ids()
{
    return {DefaultTheme::kId, PaperTheme::kId, BridgeTheme::kId, CobaltCommanderTheme::kId,
            NightjarCommanderTheme::kId};
}

std::shared_ptr<const Theme> make(const QString& id)
{
    for (const std::shared_ptr<const Theme>& theme : all()) {
        if (theme->id() == id)
            return theme;
    }
    return nullptr;
}

}  // namespace BuiltInThemes
