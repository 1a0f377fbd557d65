#pragma once

#include <QByteArray>

namespace test {

// A one-page PDF showing text in Helvetica, with a correct cross-reference table.
QByteArray pdfShowing(const QByteArray& text);

}  // namespace test
