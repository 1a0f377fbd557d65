#pragma once

#include <QString>

#include <optional>

// One profile of the user's AWS shared files, merged from both.
struct AWSProfile
{
    QString name;
    std::optional<QString> accessKeyId;
    std::optional<QString> secretAccessKey;
    std::optional<QString> sessionToken;
    std::optional<QString> region;

    // No static key pair: single sign-on, an assumed role or a credential
    // process must supply the keys.
    bool requiresExternalAuth() const { return !accessKeyId || !secretAccessKey; }

    bool operator==(const AWSProfile&) const = default;
};
