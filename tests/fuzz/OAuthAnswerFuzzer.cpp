// Feeds arbitrary bytes to the two readers of the OAuth flow: as the first
// bytes a browser sent to the loopback listener, and as a token endpoint's
// answer. The listener's judgement holds either a code and a state or a
// failure, and answers only with a complete head; the token reader gives
// tokens or refuses with OAuthError.

#include "FuzzSeeds.h"
#include "TessalCore/oauth/OAuthCallbackRequest.h"
#include "TessalCore/oauth/OAuthTokens.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds({
        "GET /oauth/callback?code=4%2F0Ab&state=8F3C2A1E-0B7D-4C55-9E0A-1D2B3C4D5E6F HTTP/1.1\r\nHost: "
        "127.0.0.1:8765\r\nUser-Agent: x\r\n\r\n",
        "GET /oauth/callback?error=access_denied&error_description=%3Cb%3Eno%3C%2Fb%3E HTTP/1.1\r\n\r\n",
        R"({"access_token": "ya29.a0", "expires_in": 3599, "refresh_token": "1//0g", "scope": "https://x/auth/drive.file", "token_type": "Bearer"})",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const OAuthCallbackRequest request = OAuthCallbackRequest::judge(bytes);
    if (request.failure.has_value() == (request.code && request.state))
        std::abort();
    if (request.answer && !request.answer->startsWith("HTTP/1.1 200 OK\r\n"))
        std::abort();
    try {
        const OAuthTokens tokens
            = OAuthTokens::fromAnswer(bytes, std::nullopt, QDateTime::currentDateTimeUtc());
        if (tokens.tokenType.isNull())
            std::abort();
    } catch (const OAuthError&) {
    }
    return 0;
}
