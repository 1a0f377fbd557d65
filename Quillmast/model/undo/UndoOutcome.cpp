/*
 * Words the result of an undo or redo in one of three forms: nothing missing, some items missing,
 * or items missing and none handled.
 */
#include "Quillmast/model/undo/UndoOutcome.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "TessalCore/local/LocalPath.h"

namespace {

// Names beyond these are counted, not listed: the status line is one line.
constexpr int kNamesShown = 3;

}  // namespace

QString UndoOutcome::statusMessage() const
{
    const bool isUndo = direction == Direction::undo;
    if (missingPaths.isEmpty())
        return (isUndo ? QStringLiteral("Undid: ") : QStringLiteral("Redid: ")) + description;
    QStringList names;
    for (const QString& path : missingPaths.mid(0, kNamesShown))
        names.append(DisplayName::quoted(LocalPath::lastComponent(path)));
    // With five missing paths, three quoted names are listed, followed by " and 2 more".
    QString list = names.join(QStringLiteral(", "));
    if (missingPaths.size() > kNamesShown)
        list += QStringLiteral(" and %1 more").arg(missingPaths.size() - kNamesShown);
    // Items were missing and none was acted on, so the text must not claim that anything was
    // undone or redone.
    if (handled == 0) {
        return (isUndo ? QStringLiteral("Nothing to undo for ") : QStringLiteral("Nothing to redo for "))
            + description + QStringLiteral(": not found: ") + list;
    }
    return (isUndo ? QStringLiteral("Undid: ") : QStringLiteral("Redid: ")) + description
        + QStringLiteral(", except items not found: ") + list;
}
