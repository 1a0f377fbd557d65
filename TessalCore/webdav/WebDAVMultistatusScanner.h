#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>

#include <string>
#include <vector>

// A pull scanner for the plain form in which servers write a multistatus
// reply: an optional UTF-8 XML declaration, elements whose attributes are
// namespace declarations, printable ASCII text. Each construct it accepts is
// well-formed XML that a namespace-aware reader reads the same; anything
// else (comments, CDATA, references, other attributes, bytes beyond ASCII,
// a carriage return, any fault) makes it unsure, and the caller then reads
// the whole reply with a full XML reader instead. Names reach the handler
// as local names.
class WebDAVMultistatusScanner
{
public:
    class Handler
    {
    public:
        virtual void startElement(QLatin1StringView localName) = 0;
        virtual void characters(QLatin1StringView text) = 0;
        virtual void endElement(QLatin1StringView localName) = 0;

    protected:
        ~Handler() = default;
    };

    enum class State { reading, ended, unsure };

    // The text since the last start tag, past which the scanner is unsure.
    explicit WebDAVMultistatusScanner(qsizetype textLimit);

    // Reads the next piece of the reply; once ended or unsure, the state
    // stays and further pieces are not read. Text may reach the handler in
    // more than one call.
    State feed(QByteArrayView piece, Handler& handler);

private:
    struct Element
    {
        std::string qualifiedName;
        size_t bindings = 0;
    };
    struct Tag;

    bool readText(QByteArrayView text, Handler& handler);
    void readWholeMarkup(QByteArrayView markup, Handler& handler);
    bool readMarkup(QByteArrayView markup, Handler& handler);
    bool readDeclaration(QByteArrayView markup);
    bool readStartTag(QByteArrayView markup, Handler& handler);
    bool readEndTag(QByteArrayView markup, Handler& handler);
    bool bind(QByteArrayView name, QByteArrayView value, size_t firstOfTag);
    bool isBound(QByteArrayView prefix) const;
    void closeElement(QLatin1StringView localName, Handler& handler);

    const qsizetype m_textLimit;
    State m_state = State::reading;
    bool m_begun = false;
    bool m_rootEnded = false;
    qsizetype m_textLength = 0;
    // A start or end tag cut by the end of a piece, from its "<".
    QByteArray m_markup;
    bool m_inMarkup = false;
    // The open elements, and the prefixes their tags declared; the entries
    // beyond m_depth keep their buffers for the next elements.
    std::vector<Element> m_open;
    size_t m_depth = 0;
    std::vector<std::string> m_prefixes;
};
