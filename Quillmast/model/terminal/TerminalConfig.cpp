/*
 * Answers how the terminal should look from the user defaults, putting a fallback in place of what
 * is absent or does not decode. Nothing is cached: a change shows at the next call, and each
 * scheme lookup decodes the stored JSON again. Font sizes are bounded when written, not when read.
 */
#include "Quillmast/model/terminal/TerminalConfig.h"

#include "TessalCore/platform/UserDefaults.h"

#include <QJsonDocument>
#include <QSet>

#include <algorithm>

TerminalColorScheme TerminalConfig::activeScheme() const
{
    const QString name = m_defaults.string(colorSchemeKey).value_or(TerminalColorScheme::defaultScheme().name);
    // When the custom scheme is absent or does not decode, the search goes on by name below and
    // ends at the default if nothing matches.
    if (name == customSchemeName) {
        if (std::optional<TerminalColorScheme> custom = customScheme())
            return *custom;
    }
    // Built-ins come first in the list, so one of them wins over an imported scheme of the same
    // name.
    for (const TerminalColorScheme& scheme : allSchemes()) {
        if (scheme.name == name)
            return scheme;
    }
    return TerminalColorScheme::defaultScheme();
}

QList<TerminalColorScheme> TerminalConfig::allSchemes() const
{
    return TerminalColorScheme::builtIns() + importedSchemes();
}

std::optional<TerminalColorScheme> TerminalConfig::customScheme() const
{
    const std::optional<QByteArray> data = m_defaults.data(customSchemeKey);
    if (!data)
        return std::nullopt;
    // The custom scheme is stored as a single JSON object, while the imported ones are an array.
    const QJsonDocument document = QJsonDocument::fromJson(*data);
    if (!document.isObject())
        return std::nullopt;
    return TerminalColorScheme::fromJson(document.object());
}

QList<TerminalColorScheme> TerminalConfig::importedSchemes() const
{
    const std::optional<QByteArray> data = m_defaults.data(importedSchemesKey);
    if (!data)
        return {};
    return TerminalColorScheme::decodeList(*data).value_or(QList<TerminalColorScheme>());
}

void TerminalConfig::setImportedSchemes(const QList<TerminalColorScheme>& schemes)
{
    m_defaults.set(importedSchemesKey, TerminalColorScheme::encodeList(schemes));
}

TerminalColorScheme TerminalConfig::addImportedScheme(TerminalColorScheme scheme)
{
    QList<TerminalColorScheme> imported = importedSchemes();
    QSet<QString> taken;
    for (const TerminalColorScheme& existing : TerminalColorScheme::builtIns() + imported)
        taken.insert(existing.name);
    const QString base = scheme.name;
    // Each try starts from the base name, so suffixes do not pile up: with "Nord" and "Nord (2)"
    // taken, the scheme becomes "Nord (3)".
    for (int n = 2; taken.contains(scheme.name); ++n)
        scheme.name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    imported.append(scheme);
    setImportedSchemes(imported);
    return scheme;
}

TerminalCursorShape TerminalConfig::cursorShape() const
{
    return terminalCursorShapeFromRaw(m_defaults.string(cursorShapeKey).value_or(QString()))
        .value_or(TerminalCursorShape::block);
}

bool TerminalConfig::cursorBlink() const
{
    // Absence is tested first because it means blinking, while an empty QVariant would convert to
    // false.
    if (!m_defaults.contains(cursorBlinkKey))
        return true;
    const QVariant value = m_defaults.value(cursorBlinkKey);
    // Text counts as on for "yes", "true" or a whole number other than 0, so " YES " is on and
    // "on" is off.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        return text == QLatin1String("yes") || text == QLatin1String("true") || text.toInt() != 0;
    }
    return value.toBool();
}

TerminalCursorStyle TerminalConfig::cursorStyle() const
{
    // The "::" is needed: this method's own name hides the free function.
    return ::cursorStyle(cursorShape(), cursorBlink());
}

QString TerminalConfig::fontFamily() const
{
    return m_defaults.string(fontFamilyKey).value_or(systemFontFamily);
}

std::optional<double> TerminalConfig::storedNumber(const QString& key) const
{
    if (const std::optional<double> number = m_defaults.doubleValue(key))
        return number;
    if (const std::optional<qint64> whole = m_defaults.integer(key))
        return double(*whole);
    return std::nullopt;
}

double TerminalConfig::fontSize() const
{
    // Zero and negative sizes count as absent. A larger stored value is returned as it is, so 40
    // stays 40.
    const double stored = storedNumber(fontSizeKey).value_or(0);
    return stored > 0 ? stored : defaultFontSize;
}

void TerminalConfig::setFontSize(double size)
{
    m_defaults.set(fontSizeKey, std::clamp(size, minimumFontSize, maximumFontSize));
}

void TerminalConfig::stepFontSize(double step, double absentValue)
{
    const double stored = storedNumber(fontSizeKey).value_or(0);
    // A stored 8 stepped down stays 8, and 24 stepped up stays 24. With nothing usable stored the
    // step starts from the default, giving 13 or 11.
    const double next = stored > 0 ? std::max(minimumFontSize, stored + step) : absentValue;
    m_defaults.set(fontSizeKey, std::min(next, maximumFontSize));
}

void TerminalConfig::increaseFontSize()
{
    stepFontSize(1, defaultFontSize + 1);
}

void TerminalConfig::decreaseFontSize()
{
    stepFontSize(-1, defaultFontSize - 1);
}

void TerminalConfig::resetFontSize()
{
    m_defaults.set(fontSizeKey, defaultFontSize);
}

double TerminalConfig::contentInset() const
{
    if (!m_defaults.contains(borderWidthKey))
        return 4;
    // A border of 5 gives an inset of 7, while 1 gives the least inset, 4. A value that is no
    // number counts as 2, which also gives 4.
    const double width = storedNumber(borderWidthKey).value_or(2);
    return width >= 0 ? std::max(4.0, width + 2) : 4;
}
