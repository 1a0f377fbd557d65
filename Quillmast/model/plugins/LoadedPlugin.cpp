/*
 * Turns a plug-in's state into the text of its enumerator name; a value outside the enumeration
 * falls past the switch and gives a null string.
 */
#include "Quillmast/model/plugins/LoadedPlugin.h"

namespace PluginStates {

QString rawValue(PluginState state)
{
    switch (state) {
    case PluginState::discovered:
        return QStringLiteral("discovered");
    case PluginState::loading:
        return QStringLiteral("loading");
    case PluginState::active:
        return QStringLiteral("active");
    case PluginState::inactive:
        return QStringLiteral("inactive");
    case PluginState::error:
        return QStringLiteral("error");
    }
    return {};
}

}  // namespace PluginStates
