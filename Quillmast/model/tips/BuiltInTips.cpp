#include "Quillmast/model/tips/BuiltInTips.h"

#include "Quillmast/model/tips/TipsResource.h"
#include "Quillmast/model/tips/TipsResourceError.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTips, "qm.tips")

const QList<Tip>& allTips()
{
    static const QList<Tip> tips = [] {
        try {
            return TipsResource::read(TipsResource::builtInPath);
        } catch (const TipsResourceError& error) {
            // A build whose tips do not read fails its tests; a program that
            // got this far shows no tips rather than stop.
            qCCritical(lcTips, "%s", qUtf8Printable(error.errorDescription()));
            return QList<Tip>();
        }
    }();
    return tips;
}
