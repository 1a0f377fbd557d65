#pragma once

#include "TessalCore/core/FileItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

namespace test {

// The multistatus reader as it stood before it was made faster, kept
// verbatim in its plain form (every text gathered, every href copied step
// by step) as the reference that WebDAVXMLParser must equal: the same
// entries and the same failures for any bytes.
std::vector<FileItem> referenceMultistatus(const QByteArray& body, const QString& baseUrl,
                                           const QDateTime& now);

}  // namespace test
