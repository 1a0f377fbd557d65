#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

// Answers the prompts of `gio mount` on its standard input, each only when
// gio asks and each once: a prompt asked again means the answer was refused
// (a wrong password), and standard input is closed so gio gives up instead
// of asking forever. Serves as ProcessRequest::reply.
class GioPromptAnswerer
{
public:
    // answers: label ("User", "Domain", "Password") to the text to give;
    // a prompt with no answer here gets an empty line (gio's default).
    explicit GioPromptAnswerer(QHash<QString, QString> answers);

    // Takes the next piece of gio's output: the bytes to write (empty while
    // no prompt waits), or nothing to close standard input.
    std::optional<QByteArray> operator()(const QByteArray& output);

private:
    QHash<QString, QString> m_answers;
    QSet<QString> m_asked;
    QByteArray m_pending;
};
