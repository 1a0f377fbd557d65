/*
 * Keeps the sent command lines in memory and writes the whole list out as one JSON array whenever
 * a command is added or the list is cleared. An index walks that list: loading and adding park it
 * one past the newest entry, and the previous and next calls move it from there.
 */
#include "Quillmast/model/terminal/TerminalHistory.h"

#include "TessalCore/platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

TerminalHistory::TerminalHistory(UserDefaults& defaults) : m_defaults(defaults)
{
    loadHistory();
}

void TerminalHistory::addCommand(const QString& command)
{
    if (command.isEmpty())
        return;
    if (m_history.isEmpty() || m_history.last() != command) {
        m_history.append(command);
        // Entries go from the front, so the oldest are dropped first.
        if (m_history.size() > maxEntries)
            m_history.remove(0, m_history.size() - maxEntries);
        saveHistory();
    }
    // Also runs for a repeated command that was not stored, so the next previousCommand() starts
    // from the newest entry again.
    m_currentIndex = int(m_history.size());
}

std::optional<QString> TerminalHistory::previousCommand()
{
    if (m_history.isEmpty())
        return std::nullopt;
    // Stops at 0, so further calls keep returning the oldest entry.
    m_currentIndex = std::max(m_currentIndex - 1, 0);
    return m_history.at(m_currentIndex);
}

std::optional<QString> TerminalHistory::nextCommand()
{
    if (m_history.isEmpty())
        return std::nullopt;
    const int next = m_currentIndex + 1;
    // With 3 entries and the index at 2, next is 3: the index parks there and the caller gets
    // nullopt.
    m_currentIndex = std::min(next, int(m_history.size()));
    if (next < m_history.size())
        return m_history.at(next);
    return std::nullopt;
}

QStringList TerminalHistory::search(const QString& prefix) const
{
    QStringList matches;
    for (const QString& entry : m_history) {
        if (entry.startsWith(prefix))
            matches.append(entry);
    }
    return matches.mid(std::max<qsizetype>(0, matches.size() - 10));
}

void TerminalHistory::clear()
{
    m_history.clear();
    m_currentIndex = -1;
    saveHistory();
}

void TerminalHistory::loadHistory()
{
    const std::optional<QByteArray> data = m_defaults.data(defaultsKey);
    if (!data)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(*data);
    if (!document.isArray())
        return;
    // Filled aside so that one element that is not a string rejects the whole array and leaves
    // m_history as it was.
    QStringList entries;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString())
            return;
        entries.append(value.toString());
    }
    m_history = entries;
    m_currentIndex = int(m_history.size());
}

void TerminalHistory::saveHistory()
{
    m_defaults.set(defaultsKey, QJsonDocument(QJsonArray::fromStringList(m_history)).toJson(QJsonDocument::Compact));
}
