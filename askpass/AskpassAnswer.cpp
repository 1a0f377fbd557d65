/*
 * Turns the content of the secret file into an AskpassSecret and decides which prompts that secret
 * may answer. A prompt is compared as a whole with texts built from the parsed target and key
 * paths, so one that differs by a single character gets nothing.
 */
#include "AskpassAnswer.h"

namespace {

// ssh writes at most this many bytes of a key's path into its prompt.
constexpr std::size_t kPromptPathLimit = 100;

bool isPasswordPrompt(const std::string& prompt, const std::string& target)
{
    // Password authentication asks "user@host's password: ", keyboard-
    // interactive "(user@host) Password: ".
    return prompt == target + "'s password: " || prompt == "(" + target + ") Password: "
        || prompt == "(" + target + ") password: ";
}

bool isPassphrasePrompt(const std::string& prompt, const std::vector<std::string>& keyPaths)
{
    // A path of 120 bytes is compared by its first 100, since a prompt never holds more of it.
    for (const std::string& path : keyPaths) {
        if (prompt == "Enter passphrase for key '" + path.substr(0, kPromptPathLimit) + "': ")
            return true;
    }
    return false;
}

}  // namespace

std::optional<AskpassSecret> AskpassSecret::parse(const std::string& content)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = content.find('\0', start);
        fields.push_back(content.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Content without a NUL byte gives a single field and ends here.
    if (fields.size() < 2 || fields[1].empty())
        return std::nullopt;
    AskpassSecret secret{fields[0], fields[1], {}, {}};
    std::vector<std::string>* keys = &secret.keyPaths;
    // "s", "u@h", "/a", "", "/b" puts /a in keyPaths and /b in jumpKeyPaths; a further empty field
    // changes nothing.
    for (std::size_t i = 2; i < fields.size(); ++i) {
        if (fields[i].empty())
            keys = &secret.jumpKeyPaths;
        else
            keys->push_back(fields[i]);
    }
    return secret;
}

std::optional<AskpassReply> answerFor(const std::string& prompt, const AskpassSecret& secret)
{
    if (isPasswordPrompt(prompt, secret.target) || isPassphrasePrompt(prompt, secret.keyPaths))
        return AskpassReply{secret.secret, true};
    // The file has to outlast this answer, because the target's prompt comes later and starts a
    // program that reads it again.
    if (isPassphrasePrompt(prompt, secret.jumpKeyPaths))
        return AskpassReply{secret.secret, false};
    return std::nullopt;
}
