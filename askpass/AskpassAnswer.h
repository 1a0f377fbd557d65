#pragma once

#include <optional>
#include <string>
#include <vector>

// What qm-askpass knows for one ssh run: the secret, the "user@host" that
// ssh's password prompt must name, and the key files whose passphrase
// prompt may be answered.
struct AskpassSecret
{
    std::string secret;
    std::string target;
    std::vector<std::string> keyPaths;

    // The file's fields are separated by NUL bytes: secret, target, key paths.
    static std::optional<AskpassSecret> parse(const std::string& content);
};

// The answer to ssh's prompt, or nothing when the prompt is not one of ssh's
// own prompts for this run's target or keys: a jump host's password prompt,
// a host-key question or anything else gets no secret.
std::optional<std::string> answerFor(const std::string& prompt, const AskpassSecret& secret);
