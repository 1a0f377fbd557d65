#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

struct Alert;
class UserDefaults;
class UserPrompter;

// The terminal emulator "Open in External Terminal" starts: the choice
// stored under "externalTerminalApp" (ExternalTerminalApp), whose "other"
// takes the program or desktop entry at "externalTerminalCustomAppPath".
// The terminal starts detached with the folder as its working folder and no
// arguments: no shell line is ever built.
class ExternalTerminal : public QObject
{
    Q_OBJECT

public:
    static inline const QString choiceKey = QStringLiteral("externalTerminalApp");
    static inline const QString customAppPathKey = QStringLiteral("externalTerminalCustomAppPath");
    static inline const QString otherChoice = QStringLiteral("other");

    // Starts program in folder; DetachedLaunch when empty. Throws PlatformException.
    using Launch = std::function<void(const QString& program, const QString& folder)>;

    struct Services
    {
        UserDefaults* defaults = nullptr;
        UserPrompter* prompter = nullptr;
        Launch launch;
        // Where programs are looked up; the process's PATH when empty.
        std::function<QString()> searchPath;
        QPointer<QObject> window;
    };

    explicit ExternalTerminal(Services services, QObject* parent = nullptr);

    // The program to start, or nothing when the choice cannot be found.
    // Blocking: a chosen desktop entry is read.
    static std::optional<QString> program(const UserDefaults& defaults, const QString& searchPath);

    // Starts the terminal in folder, or explains why it cannot.
    QCoro::Task<> open(QString folder);

    // "<name> isn’t available" with where to choose another.
    static Alert unavailableAlert(const UserDefaults& defaults, QObject* window = nullptr);
    // "Couldn’t open the terminal" with the failure's own words.
    static Alert failureAlert(const std::exception_ptr& error, QObject* window = nullptr);

private:
    Services m_services;
};
