#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Plain text of office documents (docx, xlsx, pptx, odt, ods, odp) for
// content search, without an XML parser: unzip lists the container and
// prints the members that hold text, and a byte scanner keeps the character
// data of the text elements, with line feeds and tabs where paragraphs, rows
// and cells end. Memory is bounded: 100 MiB of XML per member, about 20 MiB
// of text per member and per document. Blocking and stateless; safe on any
// thread but the GUI's.
namespace OfficeDocumentText {

// Lower case, without the dot; "od…" is OpenDocument, the rest Office Open XML.
const QSet<QString>& extensions();

// None when the extension is not an office one, the file does not list as
// a ZIP container, or it holds no text.
std::optional<QString> text(const QString& filePath);
// The same for downloaded bytes, through a private temporary file.
std::optional<QString> text(const QByteArray& data, const QString& extension);

// The members that hold text, in reading order.
QStringList textParts(const QString& extension, const QStringList& names);
// The text of one XML member, possibly empty.
QString extract(const QByteArray& xml, bool openDocument);

}  // namespace OfficeDocumentText
