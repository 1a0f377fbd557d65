#pragma once

#include <QString>

#include <optional>

enum class TerminalCursorShape { block, underline, bar };

// The six caret styles the terminal view draws.
enum class TerminalCursorStyle {
    blinkBlock,
    steadyBlock,
    blinkUnderline,
    steadyUnderline,
    blinkBar,
    steadyBar,
};

QString toRaw(TerminalCursorShape shape);
// Exact, case-sensitive match of a raw value.
std::optional<TerminalCursorShape> terminalCursorShapeFromRaw(const QString& raw);
QString displayName(TerminalCursorShape shape);
TerminalCursorStyle cursorStyle(TerminalCursorShape shape, bool blink);
bool isBlinking(TerminalCursorStyle style);
