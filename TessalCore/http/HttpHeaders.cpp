/*
 * Keeps header fields as a flat list in the order they were added and finds them by a linear scan
 * that ignores case. Repeated names stay separate entries, so value() gives the first while
 * values() collects them in order. add() and set() store what they are given unchecked; the
 * validity tests are separate static functions for the caller to run.
 */
#include "TessalCore/http/HttpHeaders.h"

namespace {

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isHeaderTokenCharacter(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

}  // namespace

void HttpHeaders::add(QByteArray name, QByteArray value)
{
    m_fields.append({std::move(name), std::move(value)});
}

void HttpHeaders::set(const QByteArray& name, QByteArray value)
{
    // Older fields of that name go first, so the new one lands at the end of the list and not in
    // the old position.
    remove(name);
    add(name, std::move(value));
}

void HttpHeaders::remove(QByteArrayView name)
{
    m_fields.removeIf([name](const Field& field) { return sameName(field.name, name); });
}

bool HttpHeaders::contains(QByteArrayView name) const
{
    return std::any_of(m_fields.begin(), m_fields.end(),
                       [name](const Field& field) { return sameName(field.name, name); });
}

QByteArray HttpHeaders::value(QByteArrayView name) const
{
    for (const Field& field : m_fields) {
        if (sameName(field.name, name))
            return field.value;
    }
    return {};
}

QList<QByteArray> HttpHeaders::values(QByteArrayView name) const
{
    QList<QByteArray> found;
    for (const Field& field : m_fields) {
        if (sameName(field.name, name))
            found.append(field.value);
    }
    return found;
}

bool HttpHeaders::isValidName(QByteArrayView name)
{
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), isHeaderTokenCharacter);
}

bool HttpHeaders::isValidValue(QByteArrayView value)
{
    return std::none_of(value.begin(), value.end(), [](char c) {
        // Without the cast, a signed char such as 0xE9 would be negative, fall below 0x20 and be
        // refused; bytes from 0x80 up pass.
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7f;
    });
}
