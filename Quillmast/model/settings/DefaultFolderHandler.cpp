/*
 * Switches the desktop's folder handler through the registry and keeps the replaced id in the
 * defaults. Enabling stores that id, and disabling reads it back through handlerToRestore(), which
 * also supplies the name to show.
 */
#include "Quillmast/model/settings/DefaultFolderHandler.h"

#include "Quillmast/model/settings/FolderHandlerRegistry.h"
#include "TessalCore/platform/UserDefaults.h"

DefaultFolderHandler::DefaultFolderHandler(UserDefaults& defaults, FolderHandlerRegistry& registry,
                                           QString ownId)
    : m_defaults(defaults)
    , m_registry(registry)
    , m_ownId(std::move(ownId))
{
}

bool DefaultFolderHandler::isDefaultFolderHandler() const
{
    // No default at all compares unequal, so it gives false.
    return m_registry.defaultHandler() == m_ownId;
}

void DefaultFolderHandler::setEnabled(bool enabled)
{
    if (enabled) {
        const std::optional<QString> current = m_registry.defaultHandler();
        // Enabling twice must not record our own id over the earlier handler's.
        if (current && *current != m_ownId)
            m_defaults.set(previousHandlerKey, *current);
        m_registry.setDefault(m_ownId);
        return;
    }
    const QString target = handlerToRestore();
    if (target.isEmpty())
        m_registry.resetDefault();
    else
        m_registry.setDefault(target);
}

QString DefaultFolderHandler::handlerToRestore() const
{
    const QStringList handlers = m_registry.handlers();
    const std::optional<QString> previous = m_defaults.string(previousHandlerKey);
    // A recorded handler the registry no longer lists is passed over, as is our own id, which
    // would leave folders with us.
    if (previous && *previous != m_ownId && handlers.contains(*previous))
        return *previous;
    for (const QString& handler : handlers) {
        if (handler != m_ownId)
            return handler;
    }
    return {};
}

QString DefaultFolderHandler::nameOfHandlerToRestore() const
{
    const QString target = handlerToRestore();
    return target.isEmpty() ? QStringLiteral("The desktop's file manager") : m_registry.displayName(target);
}
