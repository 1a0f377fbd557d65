#pragma once

#include "TessalCore/oauth/OAuthError.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What the loopback listener makes of the first bytes a browser sent: the
// code and state of the redirect or the failure, and the page to answer
// with (none for a request it refuses). Any GET is taken as the redirect.
// Pure; for the listener and its fuzz target.
struct OAuthCallbackRequest
{
    std::optional<QString> code;
    std::optional<QString> state;
    std::optional<OAuthError> failure;
    // The whole HTTP answer, head and page.
    std::optional<QByteArray> answer;

    static OAuthCallbackRequest judge(const QByteArray& bytes);
    // The page for a provider's error value, its markup escaped.
    static QByteArray failurePage(const QString& error);
    static QByteArray successPage();
};
