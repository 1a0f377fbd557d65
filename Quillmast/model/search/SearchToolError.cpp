#include "Quillmast/model/search/SearchToolError.h"

#include <QFileInfo>

namespace {

// Enough for a pattern's error with its caret line; a tool that floods its
// standard error does not flood the window.
constexpr qsizetype kReasonLimit = 300;

// The first paragraph on one line: the tools put their hints after a blank line.
QString oneLine(const QByteArray& reason)
{
    QStringList lines;
    for (const QByteArray& line : reason.trimmed().split('\n')) {
        const QString text = QString::fromUtf8(line).simplified();
        if (text.isEmpty())
            break;
        lines.append(text);
    }
    const QString joined = lines.join(QLatin1Char(' '));
    return joined.size() > kReasonLimit ? joined.left(kReasonLimit) + QChar(0x2026) : joined;
}

}  // namespace

SearchToolError::SearchToolError(QString tool, QString folder, const QByteArray& reason)
    : m_tool(QFileInfo(tool).fileName())
    , m_folder(std::move(folder))
    , m_reason(oneLine(reason))
    , m_what(errorDescription().toUtf8())
{
}

QString SearchToolError::errorDescription() const
{
    return QStringLiteral("%1 could not search \u201c%2\u201d: %3").arg(m_tool, m_folder, m_reason);
}
