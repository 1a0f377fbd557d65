/*
 * Decides which files an external tool applies to, turns its argument template and the chosen
 * paths into an argument list, and converts tools to and from JSON. For arguments, replaced() cuts
 * the template at a placeholder and puts the paths in as marked pieces, then split() joins the
 * pieces into arguments. The mark keeps blanks and quotes inside a path from being read as
 * template syntax. Decoding is all or nothing: one bad entry voids the list.
 */
#include "Quillmast/model/externaltools/ExternalTool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <ostream>

namespace {

const QString kFile = QStringLiteral("{file}");
const QString kFiles = QStringLiteral("{files}");

// Template text, split as written, or an inserted path, taken whole.
struct Piece
{
    QString text;
    bool isPath = false;
};

// "-n {file} --wait" becomes "-n ", the path and " --wait". Only the template is searched, so a
// path that itself contains "{file}" is not replaced again.
QList<Piece> replaced(const QString& text, const QString& placeholder, const QList<Piece>& insert)
{
    QList<Piece> pieces;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(placeholder); at >= 0; at = text.indexOf(placeholder, from)) {
        pieces.append({text.mid(from, at - from), false});
        pieces.append(insert);
        from = at + placeholder.size();
    }
    pieces.append({text.mid(from), false});
    return pieces;
}

// The open quote and the unfinished argument carry over from piece to piece. So "--in={file}" with
// "/a b" gives the single argument "--in=/a b", and quotes around a placeholder close after the
// path.
QStringList split(const QList<Piece>& pieces)
{
    QStringList result;
    QString current;
    QChar quote;
    const auto finish = [&] {
        // Empty arguments are dropped, so several blanks in a row separate just like one.
        if (!current.isEmpty())
            result.append(current);
        current.clear();
    };
    for (const Piece& piece : pieces) {
        if (piece.isPath) {
            current += piece.text;
            continue;
        }
        for (const QChar c : piece.text) {
            // Inside quotes everything up to the same quote character is text, including blanks
            // and the other kind of quote. A backslash has no special meaning.
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                else
                    current += c;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char(' ')) {
                finish();
            } else {
                current += c;
            }
        }
    }
    finish();
    return result;
}

QString withoutLeadingDot(const QString& extension)
{
    return extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
}

// Every key must be there with the right type; nothing is filled in by default.
std::optional<ExternalTool> fromJson(const QJsonObject& object)
{
    for (const char* key : {"id", "name", "path", "arguments"}) {
        if (!object.value(QLatin1String(key)).isString())
            return std::nullopt;
    }
    for (const char* key : {"showInContextMenu", "isDefault"}) {
        if (!object.value(QLatin1String(key)).isBool())
            return std::nullopt;
    }
    const QJsonValue extensions = object.value(QLatin1String("extensions"));
    if (!extensions.isArray())
        return std::nullopt;
    // Only the plain 8-4-4-4-12 form; QUuid would also take braces.
    const QString idText = object.value(QLatin1String("id")).toString();
    const QUuid id = QUuid::fromString(idText);
    // The braced form has 38 characters and fails the length test. Text that does not parse gives
    // a null id.
    if (idText.size() != 36 || id.isNull())
        return std::nullopt;
    ExternalTool tool;
    tool.id = id;
    tool.name = object.value(QLatin1String("name")).toString();
    tool.path = object.value(QLatin1String("path")).toString();
    tool.arguments = object.value(QLatin1String("arguments")).toString();
    for (const QJsonValue& extension : extensions.toArray()) {
        if (!extension.isString())
            return std::nullopt;
        tool.extensions.insert(extension.toString());
    }
    tool.showInContextMenu = object.value(QLatin1String("showInContextMenu")).toBool();
    tool.isDefault = object.value(QLatin1String("isDefault")).toBool();
    return tool;
}

QStringList sorted(const QSet<QString>& set)
{
    // A set has no fixed order; sorting makes equal tools encode to the same text.
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace

bool ExternalTool::handles(const QString& extension) const
{
    if (extensions.isEmpty())
        return true;
    // Only the extension asked for is lowered. Entries are compared as stored, apart from a
    // leading dot, so they have to be lower case to match: ".TXT" finds "txt" and ".txt".
    const QString wanted = withoutLeadingDot(extension.toLower());
    return std::any_of(extensions.begin(), extensions.end(),
                       [&wanted](const QString& entry) { return withoutLeadingDot(entry) == wanted; });
}

QStringList ExternalTool::buildArguments(const QStringList& paths) const
{
    const QString pattern = arguments.isEmpty() ? kFile : arguments;
    QStringList result;
    // "{files}" does not contain "{file}", because the brace comes after the "s". The whole
    // template is repeated for each path: "-o {file}" with "/a" and "/b" gives "-o", "/a", "-o",
    // "/b". If both placeholders occur, "{files}" stays as literal text.
    if (pattern.contains(kFile)) {
        for (const QString& path : paths)
            result += split(replaced(pattern, kFile, {{path, true}}));
        return result;
    }
    if (pattern.contains(kFiles)) {
        QList<Piece> all;
        for (const QString& path : paths) {
            // The blank is template text, so split() ends an argument there: "/a b" and "/c" stay
            // two arguments. Within quotes in the template it does not separate, and all paths
            // form one argument.
            if (!all.isEmpty())
                all.append({QStringLiteral(" "), false});
            all.append({path, true});
        }
        return split(replaced(pattern, kFiles, all));
    }
    // Without a placeholder the paths follow the template's own arguments, each as one argument.
    return parseArguments(pattern) + paths;
}

QStringList ExternalTool::parseArguments(const QString& text)
{
    return split({{text, false}});
}

QByteArray ExternalTool::encode(const QList<ExternalTool>& tools)
{
    QJsonArray array;
    for (const ExternalTool& tool : tools) {
        array.append(QJsonObject{
            {QStringLiteral("id"), tool.id.toString(QUuid::WithoutBraces).toUpper()},
            {QStringLiteral("name"), tool.name},
            {QStringLiteral("path"), tool.path},
            {QStringLiteral("arguments"), tool.arguments},
            {QStringLiteral("extensions"), QJsonArray::fromStringList(sorted(tool.extensions))},
            {QStringLiteral("showInContextMenu"), tool.showInContextMenu},
            {QStringLiteral("isDefault"), tool.isDefault},
        });
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<ExternalTool>> ExternalTool::decode(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // An empty array is valid and gives an empty list, which callers can tell from the failure
    // value.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<ExternalTool> tools;
    for (const QJsonValue& value : document.array()) {
        if (!value.isObject())
            return std::nullopt;
        const std::optional<ExternalTool> tool = fromJson(value.toObject());
        if (!tool)
            return std::nullopt;
        tools.append(*tool);
    }
    return tools;
}

// GoogleTest finds a function of this name and form and uses it to print a tool in failure
// messages.
void PrintTo(const ExternalTool& tool, std::ostream* os)
{
    *os << tool.name.toStdString() << " (" << tool.path.toStdString() << " " << tool.arguments.toStdString()
        << ")";
}
