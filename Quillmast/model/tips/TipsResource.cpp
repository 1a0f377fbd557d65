/*
 * Turns JSON bytes into a list of tips in array order, or throws at the first fault, so a caller
 * gets the whole list or none of it. Loading from a path only fetches the bytes; parse() judges
 * the document as a whole and then makes one short-lived reader for each array element. The
 * reader's helpers either return a checked value or leave through fail(), so the code after a
 * check can rely on it.
 */
#include "Quillmast/model/tips/TipsResource.h"

#include "Quillmast/model/tips/TipsResourceError.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// A field outside this set is refused, so a misspelt “shortcut” gives an error instead of a tip
// that quietly lacks its keys. A new field has to be added here as well as read below.
const QSet<QString> knownKeys{QStringLiteral("title"), QStringLiteral("description"),
                              QStringLiteral("shortcut"), QStringLiteral("actions"),
                              QStringLiteral("category")};

// Reads one tip, or throws what is wrong with it.
class TipReader
{
public:
    TipReader(const QJsonValue& value, qsizetype number, const QString& path)
        : m_value(value)
        , m_name(QStringLiteral("Tip ") + QString::number(number))
        , m_path(path)
    {
    }

    Tip read() const
    {
        // An absent “actions” is the one case besides an absent “shortcut” that passes as empty;
        // the other fields must be there.
        if (!m_value.isObject())
            fail(QStringLiteral(" is not an object."));
        const QJsonObject object = m_value.toObject();
        for (auto key = object.begin(); key != object.end(); ++key) {
            if (!knownKeys.contains(key.key()))
                fail(QStringLiteral(" has an unknown field “") + key.key() + QStringLiteral("”."));
        }
        // Braced values are evaluated left to right, so with several faults the title is reported
        // first, then the description, the actions and the category.
        Tip tip{text(object, "title"), text(object, "description"), std::nullopt, actions(object),
                category(object)};
        if (tip.title.isEmpty())
            fail(QStringLiteral(" has an empty title."));
        // Goes by presence, so a shortcut of null is refused as not being text, while an absent
        // one leaves the tip without fallback keys.
        if (object.contains(QLatin1String("shortcut")))
            tip.shortcut = text(object, "shortcut");
        // With one placeholder the shortcut must be there; with two the tip fails even so; with
        // none it passes either way.
        const qsizetype placeholders = tip.description.count(Tip::placeholder);
        if (placeholders > 1 || (placeholders == 1 && !tip.shortcut))
            fail(QStringLiteral(" needs one placeholder at most, and fallback keys for it."));
        return tip;
    }

private:
    [[noreturn]] void fail(const QString& problem) const
    {
        throw TipsResourceError(m_path, m_name + problem);
    }

    QString text(const QJsonObject& object, const char* key) const
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isString())
            fail(QStringLiteral(" needs a text “") + QLatin1String(key) + QStringLiteral("”."));
        return value.toString();
    }

    QList<KeyboardAction> actions(const QJsonObject& object) const
    {
        const QJsonValue value = object.value(QLatin1String("actions"));
        if (value.isUndefined())
            return {};
        if (!value.isArray())
            fail(QStringLiteral(" needs a list of action names in “actions”."));
        QList<KeyboardAction> actions;
        for (const QJsonValue& name : value.toArray()) {
            // A value that is not text, such as 5, turns into an empty string here, so the
            // isString() test refuses it whatever the lookup answers.
            const std::optional<KeyboardAction> action = keyboardActionFromRaw(name.toString());
            if (!name.isString() || !action)
                fail(QStringLiteral(" names an unknown action “") + name.toString() + QStringLiteral("”."));
            actions.append(*action);
        }
        return actions;
    }

    TipCategory category(const QJsonObject& object) const
    {
        const QString title = text(object, "category");
        const std::optional<TipCategory> category = tipCategoryFromRaw(title);
        if (!category)
            fail(QStringLiteral(" has an unknown category “") + title + QStringLiteral("”."));
        return *category;
    }

    // Held by reference, like the path: both must outlive the reader, which parse() ensures by
    // using it within one expression.
    const QJsonValue& m_value;
    QString m_name;
    const QString& m_path;
};

}  // namespace

namespace TipsResource {

QList<Tip> read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TipsResourceError(path, QStringLiteral("It is missing."));
    return parse(file.readAll(), path);
}

QList<Tip> parse(const QByteArray& json, const QString& path)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw TipsResourceError(path,
                                QStringLiteral("It is not JSON: ") + error.errorString()
                                    + QStringLiteral(" at byte ") + QString::number(error.offset)
                                    + QStringLiteral("."));
    // An empty array is refused too, so a list that is returned holds at least one tip.
    if (!document.isArray() || document.array().isEmpty())
        throw TipsResourceError(path, QStringLiteral("It is not a list of tips."));
    QList<Tip> tips;
    const QJsonArray array = document.array();
    // The size is read before the append, so the first element is “Tip 1” in an error.
    for (const QJsonValue& value : array)
        tips.append(TipReader(value, tips.size() + 1, path).read());
    return tips;
}

}  // namespace TipsResource
