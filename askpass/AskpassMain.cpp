// qm-askpass: ssh runs it (SSH_ASKPASS with SSH_ASKPASS_REQUIRE=force) with
// its prompt as the only argument and reads the answer from standard output.
// The secret comes from the file that QM_ASKPASS_FILE names, which must be a
// regular file of this user that nobody else can read; it is never in the
// environment or an argument. Once the target's own prompt is answered the
// file is removed, so the secret leaves the disk as the login ends, however
// long the run then lasts. Exit status 1 and no output refuse a prompt.
#include "AskpassAnswer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kLargestFile = 64 * 1024;

std::optional<std::string> readSecretFile(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()
        || (info.st_mode & 077) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || content.size() > kLargestFile) {
            ::close(fd);
            if (got < 0 || content.size() > kLargestFile)
                return std::nullopt;
            return content;
        }
        content.append(buffer, std::size_t(got));
    }
}

bool writeAll(const std::string& text)
{
    std::size_t offset = 0;
    while (offset < text.size()) {
        const ssize_t wrote = ::write(STDOUT_FILENO, text.data() + offset, text.size() - offset);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        offset += std::size_t(wrote);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* path = std::getenv("QM_ASKPASS_FILE");
    if (argc != 2 || !path)
        return 1;
    const std::optional<std::string> content = readSecretFile(path);
    const std::optional<AskpassSecret> secret = content ? AskpassSecret::parse(*content) : std::nullopt;
    if (!secret)
        return 1;
    const std::optional<AskpassReply> answer = answerFor(argv[1], *secret);
    if (!answer)
        return 1;
    if (answer->spendsSecret)
        ::unlink(path);
    return writeAll(answer->text + "\n") ? 0 : 1;
}
