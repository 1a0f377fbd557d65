#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class UserDefaults;
struct DesktopApplication;

// One row of a default-application pop-up: its title and the value it
// stores; value chooseValue asks for another application. A separator has
// neither.
struct AppChoice
{
    QString title;
    QString value;

    bool isSeparator() const { return title.isEmpty(); }
    bool operator==(const AppChoice&) const = default;
};

struct AppChoiceList
{
    QList<AppChoice> items;
    // The row shown as chosen.
    int selected = 0;

    bool operator==(const AppChoiceList&) const = default;
};

// What the External Tools settings offer for F4's editor, the terminal and
// the compare tool, and which row each shows as chosen.
class DefaultAppChoices
{
public:
    static inline const QString chooseValue = QStringLiteral("choose");
    static inline const QString chooseTitle = QStringLiteral("Choose Other App\u2026");

    // The installed editors (value: desktop id), the stored choice when it is
    // none of them (" (not found)" when exists says so), "Default App for
    // Each File", a separator and "Choose Other App…". The stored choice is
    // selected, else the first installed editor.
    static AppChoiceList editors(const QList<DesktopApplication>& installed,
                                 const std::optional<QString>& stored,
                                 const std::function<bool(const QString&)>& exists);
    // Terminal with the program it runs ("Terminal (konsole)"), Warp and
    // Ghostty, each " (not installed)" when it is not; the custom program or
    // entry when one is set; a separator and "Choose Other App…". Blocking:
    // looks the programs up in searchPath.
    static AppChoiceList terminals(const UserDefaults& defaults, const QString& searchPath);
    // The five compare choices by their raw values.
    static AppChoiceList compareTools(const UserDefaults& defaults);

    // A program's or desktop entry's file name without ".desktop".
    static QString shownName(const QString& pathOrId);
};
