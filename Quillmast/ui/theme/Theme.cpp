/*
 * Holds the reads that need more than a plain lookup in the record: fallbacks for absent colours
 * and the row height that depends on the DOS resolution.
 */
#include "Quillmast/ui/theme/Theme.h"

#include "Quillmast/ui/theme/ThemeManager.h"

Theme::Theme(ThemeRecord record)
    : m_record(std::move(record))
{
}

std::optional<QColor> Theme::resolved(const std::optional<ThemeColor>& color)
{
    if (!color)
        return std::nullopt;
    return color->resolve();
}

// Only absence triggers the fallback; a colour that is present is used even if it resolves to
// transparent.
QColor Theme::functionKeyColor() const
{
    return m_record.functionKey ? m_record.functionKey->resolve() : statusBarForeground();
}

QColor Theme::functionKeyLabelForeground() const
{
    return m_record.functionKeyLabelForeground ? m_record.functionKeyLabelForeground->resolve()
                                               : statusBarForeground();
}

QColor Theme::directoryMarkerColor() const
{
    return m_record.directoryMarkerColor ? m_record.directoryMarkerColor->resolve() : directoryColor();
}

QColor Theme::fileMarkerColor() const
{
    return m_record.fileMarkerColor ? m_record.fileMarkerColor->resolve() : hiddenFileColor();
}

// Both the record's flag and the active resolution are needed: a height of 18 then reads as 36,
// and the record itself stays at 18.
double Theme::rowHeight() const
{
    const bool doubled = m_record.rowHeightDoublesAtDosResolution && ThemeManager::dosResolutionActive();
    return doubled ? 2 * m_record.rowHeight : m_record.rowHeight;
}
