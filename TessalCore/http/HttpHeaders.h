#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Header fields in the order they were given; names compare without regard
// to case. Values are bytes as they go on the wire.
class HttpHeaders
{
public:
    struct Field
    {
        QByteArray name;
        QByteArray value;
    };

    void add(QByteArray name, QByteArray value);
    // Replaces every field of that name with one.
    void set(const QByteArray& name, QByteArray value);
    void remove(QByteArrayView name);

    bool contains(QByteArrayView name) const;
    // The first value of that name, or a null array.
    QByteArray value(QByteArrayView name) const;
    // Every value of that name, in order.
    QList<QByteArray> values(QByteArrayView name) const;
    const QList<Field>& fields() const { return m_fields; }

    // A name must be a token; a value may hold no CR, LF or other control
    // character but tab, which would end the field early or let a name taken
    // from outside (a file name in Destination, say) add fields or requests.
    static bool isValidName(QByteArrayView name);
    static bool isValidValue(QByteArrayView value);

private:
    QList<Field> m_fields;
};
