#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class UserDefaults;

// The command lines a session sent, oldest first, kept under one defaults
// key shared by every session (the last save wins), with previous/next
// navigation and prefix search.
class TerminalHistory
{
public:
    static inline const QString defaultsKey = QStringLiteral("TerminalHistory");
    static constexpr int maxEntries = 1000;

    explicit TerminalHistory(UserDefaults& defaults);

    void addCommand(const QString& command);
    std::optional<QString> previousCommand();
    std::optional<QString> nextCommand();
    // The newest ten entries that begin with the prefix, oldest first.
    QStringList search(const QString& prefix) const;
    void clear();
    QStringList allHistory() const { return m_history; }

private:
    void loadHistory();
    void saveHistory();

    UserDefaults& m_defaults;
    QStringList m_history;
    // A value equal to the length stands after the newest entry.
    int m_currentIndex = -1;
};
