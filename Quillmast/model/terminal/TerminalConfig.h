#pragma once

#include "Quillmast/model/terminal/TerminalColorScheme.h"
#include "Quillmast/model/terminal/TerminalCursorShape.h"

class UserDefaults;

// The terminal's appearance settings, read afresh from the user defaults on
// every access: scheme, imported schemes, caret, font and inset.
class TerminalConfig
{
public:
    static inline const QString colorSchemeKey = QStringLiteral("terminalColorScheme");
    static inline const QString customSchemeKey = QStringLiteral("terminalCustomScheme");
    static inline const QString importedSchemesKey = QStringLiteral("terminalImportedSchemes");
    static inline const QString cursorShapeKey = QStringLiteral("terminalCursorShape");
    static inline const QString cursorBlinkKey = QStringLiteral("terminalCursorBlink");
    static inline const QString fontFamilyKey = QStringLiteral("terminalFontFamily");
    static inline const QString fontSizeKey = QStringLiteral("terminalFontSize");
    static inline const QString borderWidthKey = QStringLiteral("activePaneBorderWidth");
    static inline const QString customSchemeName = QStringLiteral("Custom");
    static inline const QString systemFontFamily = QStringLiteral("System");
    // Posted by the settings after any change of the terminal's look.
    static inline const QString appearanceChanged = QStringLiteral("TerminalAppearanceChanged");
    static constexpr double defaultFontSize = 12;
    static constexpr double minimumFontSize = 8;
    static constexpr double maximumFontSize = 24;

    explicit TerminalConfig(UserDefaults& defaults) : m_defaults(defaults) {}

    TerminalColorScheme activeScheme() const;
    QList<TerminalColorScheme> allSchemes() const;
    std::optional<TerminalColorScheme> customScheme() const;
    QList<TerminalColorScheme> importedSchemes() const;
    void setImportedSchemes(const QList<TerminalColorScheme>& schemes);
    // Stores the scheme under a name no other scheme has; gives it back so named.
    TerminalColorScheme addImportedScheme(TerminalColorScheme scheme);

    TerminalCursorShape cursorShape() const;
    bool cursorBlink() const;
    TerminalCursorStyle cursorStyle() const;

    // "System" when absent: the monospaced system font.
    QString fontFamily() const;
    // The stored size when above 0, else 12.
    double fontSize() const;
    void setFontSize(double size);
    void increaseFontSize();
    void decreaseFontSize();
    void resetFontSize();
    // Points between the session's edge and the text, clear of the focus border.
    double contentInset() const;

private:
    std::optional<double> storedNumber(const QString& key) const;
    void stepFontSize(double step, double absentValue);

    UserDefaults& m_defaults;
};
