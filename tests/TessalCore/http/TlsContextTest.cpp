#include "TessalCore/http/TlsContext.h"
#include "TessalCore/http/NetworkError.h"

#include <gtest/gtest.h>

namespace {

// The store may still be read on its own thread when the context goes: the
// context waits for it rather than leaving it to read into freed memory.
TEST(TlsContextTest, AContextGoesCleanlyWhileItsSystemStoreIsRead)
{
    for (int i = 0; i < 3; ++i) {
        TlsContext tls;
        tls.prepare();
        tls.prepare();
        EXPECT_NE(tls.get(), nullptr);
    }
}

TEST(TlsContextTest, ExtraCertificatesWithoutAPemCertificateAreRefused)
{
    try {
        TlsContext tls(QByteArrayLiteral("not a certificate"));
        FAIL() << "an empty trust list was taken";
    } catch (const NetworkError& error) {
        EXPECT_EQ(error.code(), NetworkError::Code::secureConnectionFailed);
    }
}

}  // namespace
