/*
 * Ties each caret shape to its stored text, its label and, together with the blink setting, the
 * style that is drawn. The stored text is apart from the label, so a label can change without
 * touching saved settings.
 */
#include "Quillmast/model/terminal/TerminalCursorShape.h"

QString toRaw(TerminalCursorShape shape)
{
    switch (shape) {
    case TerminalCursorShape::block: return QStringLiteral("block");
    case TerminalCursorShape::underline: return QStringLiteral("underline");
    case TerminalCursorShape::bar: return QStringLiteral("bar");
    }
    return {};
}

std::optional<TerminalCursorShape> terminalCursorShapeFromRaw(const QString& raw)
{
    // Comparing through toRaw() keeps the spelling in one place. A new shape must join this list
    // too, or its stored text reads back as nothing.
    for (TerminalCursorShape shape :
         {TerminalCursorShape::block, TerminalCursorShape::underline, TerminalCursorShape::bar}) {
        if (toRaw(shape) == raw)
            return shape;
    }
    return std::nullopt;
}

QString displayName(TerminalCursorShape shape)
{
    switch (shape) {
    case TerminalCursorShape::block: return QStringLiteral("Block");
    case TerminalCursorShape::underline: return QStringLiteral("Underline");
    case TerminalCursorShape::bar: return QStringLiteral("Bar (I-beam)");
    }
    return {};
}

TerminalCursorStyle cursorStyle(TerminalCursorShape shape, bool blink)
{
    switch (shape) {
    case TerminalCursorShape::block:
        return blink ? TerminalCursorStyle::blinkBlock : TerminalCursorStyle::steadyBlock;
    case TerminalCursorShape::underline:
        return blink ? TerminalCursorStyle::blinkUnderline : TerminalCursorStyle::steadyUnderline;
    case TerminalCursorShape::bar:
        return blink ? TerminalCursorStyle::blinkBar : TerminalCursorStyle::steadyBar;
    }
    // Reached only by a value outside the enum; it equals what TerminalConfig gives when nothing
    // is stored.
    return TerminalCursorStyle::blinkBlock;
}

bool isBlinking(TerminalCursorStyle style)
{
    return style == TerminalCursorStyle::blinkBlock || style == TerminalCursorStyle::blinkUnderline
        || style == TerminalCursorStyle::blinkBar;
}
