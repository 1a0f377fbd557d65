#pragma once

#include <optional>
#include <string>
#include <vector>

// What qm-askpass knows for one ssh run: the secret, the "user@host" that
// ssh's password prompt must name, the key files whose passphrase prompt
// may be answered, and among them the jump host's, which ssh asks for
// before the target's own prompts.
struct AskpassSecret
{
    std::string secret;
    std::string target;
    std::vector<std::string> keyPaths;
    std::vector<std::string> jumpKeyPaths;

    // The file's fields are separated by NUL bytes: secret, target, the
    // target's key paths, an empty field, the jump host's key paths.
    static std::optional<AskpassSecret> parse(const std::string& content);
};

struct AskpassReply
{
    std::string text;
    // The target's own prompt was answered: the login needs the secret no
    // more, and its file goes before the answer is given.
    bool spendsSecret = false;
};

// The answer to ssh's prompt, or nothing when the prompt is not one of ssh's
// own prompts for this run's target or keys: a jump host's password prompt,
// a host-key question or anything else gets no secret.
std::optional<AskpassReply> answerFor(const std::string& prompt, const AskpassSecret& secret);
