/*
 * Turns WWW-Authenticate field values into challenges with one forward pass over each value. The
 * reader's methods share the position m_at: readAll() takes a scheme, readParameters() consumes
 * its name=value pairs and stops where the next scheme begins. A malformed challenge is dropped
 * and reading resumes at the next comma.
 */
#include "TessalCore/http/HttpAuthChallenge.h"

namespace {

bool isTokenCharacter(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

class ChallengeReader
{
public:
    explicit ChallengeReader(const QByteArray& text)
        : m_text(text)
    {
    }

    QList<HttpAuthChallenge> readAll()
    {
        QList<HttpAuthChallenge> challenges;
        for (;;) {
            skip(" \t,");
            if (atEnd())
                return challenges;
            HttpAuthChallenge challenge;
            challenge.scheme = token().toLower();
            if (challenge.scheme.isEmpty()) {
                // Stops on the comma itself, which the skip at the top of the loop then consumes.
                skipPast(',');
                continue;
            }
            if (readParameters(challenge.parameters))
                challenges.append(std::move(challenge));
            else
                skipPast(',');
        }
    }

private:
    // Stops before the next challenge's scheme; false on a malformed list.
    bool readParameters(QHash<QByteArray, QByteArray>& parameters)
    {
        for (;;) {
            skip(" \t,");
            if (atEnd())
                return true;
            const qsizetype start = m_at;
            const QByteArray name = token().toLower();
            skip(" \t");
            // Commas separate both parameters and challenges, so the '=' decides. In 'nonce="b",
            // Basic realm="a"' the token Basic is followed by 'r': m_at goes back to its 'B' and
            // readAll() reads it as a scheme. An empty name means a character no token can start
            // with, hence failure.
            if (name.isEmpty() || atEnd() || m_text.at(m_at) != '=') {
                // A bare token here begins the next challenge.
                m_at = start;
                return !name.isEmpty();
            }
            ++m_at;
            skip(" \t");
            QByteArray value;
            if (!atEnd() && m_text.at(m_at) == '"') {
                if (!quoted(value))
                    return false;
            } else {
                value = token();
            }
            parameters.insert(name, value);
        }
    }

    bool quoted(QByteArray& value)
    {
        // Enters on the opening quote and leaves just after the closing one; false when the text
        // ends first.
        for (++m_at; !atEnd(); ++m_at) {
            char c = m_text.at(m_at);
            if (c == '"') {
                ++m_at;
                return true;
            }
            // The escaped character is taken literally, so \" does not end the value.
            if (c == '\\' && m_at + 1 < m_text.size())
                c = m_text.at(++m_at);
            value.append(c);
        }
        return false;
    }

    QByteArray token()
    {
        const qsizetype start = m_at;
        while (!atEnd() && isTokenCharacter(m_text.at(m_at)))
            ++m_at;
        return m_text.mid(start, m_at - start);
    }

    void skip(QByteArrayView characters)
    {
        while (!atEnd() && characters.contains(m_text.at(m_at)))
            ++m_at;
    }

    void skipPast(char c)
    {
        while (!atEnd() && m_text.at(m_at) != c)
            ++m_at;
    }

    bool atEnd() const { return m_at >= m_text.size(); }

    // A reference, not a copy: the text must outlive the reader.
    const QByteArray& m_text;
    qsizetype m_at = 0;
};

}  // namespace

QList<HttpAuthChallenge> HttpAuthChallenge::parse(const QList<QByteArray>& fieldValues)
{
    QList<HttpAuthChallenge> challenges;
    for (const QByteArray& value : fieldValues)
        challenges += ChallengeReader(value).readAll();
    return challenges;
}
