// Feeds arbitrary Set-Cookie fields, one per line, to a cookie jar as if a
// server sent them; a Cookie field the jar then builds for any URL must be a
// valid header value and hold only cookies of no more than the jar keeps.

#include "TessalCore/http/HttpCookieJar.h"
#include "TessalCore/http/HttpHeaders.h"
#include "tests/fuzz/FuzzSeeds.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds(
        {"sid=31d4d96e407aad42; Path=/; Secure; HttpOnly\nlang=en-US; Path=/; Domain=example.com",
         "lang=; Expires=Sun, 06 Nov 1994 08:49:37 GMT\nSID=31d4; Max-Age=3600; Domain=.a.example.com",
         "a=1; Path=/docs\nb=2; Max-Age=0\n=x\nnovalue"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    HttpCookieJar jar;
    jar.store(QUrl(QStringLiteral("https://www.a.example.com/docs/page")), input.split('\n'));
    for (const char* url :
         {"https://www.a.example.com/docs/x", "http://a.example.com/", "https://example.com/"}) {
        const QByteArray header = jar.cookieHeader(QUrl(QString::fromLatin1(url)));
        if (!HttpHeaders::isValidValue(header) || header.size() > input.size() * 2 + 2)
            std::abort();
    }
    return 0;
}
