/*
 * Turns a manifest's activation text into a kind with a payload, writes it back, and decides
 * whether a plug-in event fits it. parse() fills in the payload that matches() later compares:
 * exactly for commands and providers, as a name pattern for files and directories. The remaining
 * kinds ignore the payload.
 */
#include "Quillmast/model/plugins/ActivationEvent.h"

#include <QStringList>

namespace {

// Without a slash lastIndexOf gives -1, so mid(0) returns the whole text.
QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool nameMatches(const QString& pattern, const QString& path)
{
    if (pattern == QLatin1String("*"))
        return true;
    const QString name = lastComponent(path);
    if (pattern.startsWith(QLatin1String("*.")))
        return name.endsWith(QLatin1Char('.') + pattern.mid(2));
    QString rest = pattern;
    rest.remove(QLatin1Char('*'));
    // Asterisks alone leave nothing to look for: they match every name.
    return name.contains(rest);
}

}  // namespace

ActivationEvent ActivationEvent::parse(const QString& text)
{
    if (text == QLatin1String("*"))
        return {Kind::always, {}};
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    QStringList pieces;
    if (colon < 0) {
        pieces = {text};
    } else {
        // Only the first colon splits, so "onCommand:a:b" keeps "a:b" as its value.
        pieces = {text.left(colon), text.mid(colon + 1)};
    }
    // Empty pieces go, so "onCommand:" is left with its kind alone and an empty value, and ":"
    // with nothing at all.
    pieces.removeAll(QString());
    if (pieces.isEmpty())
        return {Kind::always, {}};
    const QString& kind = pieces.first();
    const QString value = pieces.size() > 1 ? pieces.at(1) : QString();
    if (kind == QLatin1String("onStartup"))
        return {Kind::onStartup, {}};
    if (kind == QLatin1String("onContextMenu"))
        return {Kind::onContextMenu, {}};
    // A bare "onFileOpen" means any file. stringValue() therefore writes it back as
    // "onFileOpen:*", which parses to the same event.
    if (kind == QLatin1String("onFileOpen"))
        return {Kind::onFileOpen, value.isEmpty() ? QStringLiteral("*") : value};
    if (kind == QLatin1String("onDirectoryOpen"))
        return {Kind::onDirectoryOpen, value.isEmpty() ? QStringLiteral("*") : value};
    if (kind == QLatin1String("onCommand"))
        return {Kind::onCommand, value};
    if (kind == QLatin1String("onProvider"))
        return {Kind::onProvider, value};
    return {Kind::always, {}};
}

QString ActivationEvent::stringValue() const
{
    switch (kind) {
    case Kind::onFileOpen:
        return QStringLiteral("onFileOpen:") + payload;
    case Kind::onDirectoryOpen:
        return QStringLiteral("onDirectoryOpen:") + payload;
    case Kind::onCommand:
        return QStringLiteral("onCommand:") + payload;
    case Kind::onProvider:
        return QStringLiteral("onProvider:") + payload;
    case Kind::always:
        return QStringLiteral("*");
    case Kind::onStartup:
        return QStringLiteral("onStartup");
    case Kind::onContextMenu:
        return QStringLiteral("onContextMenu");
    }
    return QStringLiteral("*");
}

bool ActivationEvent::matches(const PluginEvent& event) const
{
    using EventKind = PluginEvent::Kind;
    switch (kind) {
    case Kind::always:
        return true;
    case Kind::onStartup:
        return event.kind == EventKind::startup;
    case Kind::onContextMenu:
        return event.kind == EventKind::contextMenu;
    case Kind::onCommand:
        return event.kind == EventKind::command && event.value == payload;
    case Kind::onProvider:
        return event.kind == EventKind::providerRequest && event.value == payload;
    case Kind::onFileOpen:
        return event.kind == EventKind::fileOpen && nameMatches(payload, event.value);
    case Kind::onDirectoryOpen:
        return event.kind == EventKind::directoryOpen && nameMatches(payload, event.value);
    }
    return false;
}
