// Feeds arbitrary bytes to the readers of what gio and the kernel write
// about mounted shares: the prompt at the end of `gio mount`'s output (fed
// in two pieces split where the first byte says), the local path of
// `gio info`, the already-mounted and not-mounted answers, the line of a
// failure, and the SMB mounts of a mount table. A label is one word of
// letters; a path is absolute without NUL; a failure is one non-empty line;
// an adopted mount point is one the table lists.

#include "Quillmast/model/mounts/GioOutput.h"
#include "Quillmast/model/mounts/GioPromptAnswerer.h"
#include "Quillmast/model/mounts/SystemShareMounts.h"
#include "TessalCore/trash/MountTable.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace gio_output_fuzzer {

bool isWord(const QString& label)
{
    if (label.isEmpty())
        return false;
    for (const QChar c : label) {
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
              || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))))
            return false;
    }
    return true;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds(
        {QByteArrayLiteral("\x10"
                           "Authentication Required\nEnter user and password for share\n"
                           "User [root]: "),
         QByteArrayLiteral("\x03"
                           "Domain [WORKGROUP]: Password: "),
         QByteArrayLiteral("\x00"
                           "display name: share on 127.0.0.1\nname: /\ntype: directory\n"
                           "uri: smb://127.0.0.1/share/\n"
                           "local path: /run/user/0/gvfs/smb-share:server=127.0.0.1,share=share\n"
                           "attributes:\n  standard::type: 2\n"),
         QByteArrayLiteral("\x05"
                           "gio: smb://u@h/s: Location is already mounted\n"),
         QByteArrayLiteral("\x01"
                           "36 22 0:50 / /mnt/share rw - cifs //FileServer/Data rw,vers=3.0\n"
                           "38 22 0:52 / /mnt/l\\040x rw - smb3 //h/s rw\n"),
         QByteArrayLiteral("\x00"
                           "(gio:4242): GLib-GIO-WARNING **: 12:00:00.123: x\n"
                           "gio: smb://u@h/s/: Failed to mount Windows share: Permission denied\n")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (const std::optional<QString> label = GioOutput::promptLabel(bytes); label && !isWord(*label))
        std::abort();
    if (const std::optional<QString> path = GioOutput::localPath(bytes);
        path && (!path->startsWith(QLatin1Char('/')) || path->contains(QChar(0))))
        std::abort();
    GioOutput::saysAlreadyMounted(bytes);
    GioOutput::saysNotMounted(bytes);
    GioOutput::askedForLoginAgain(bytes);
    const std::optional<QString> failure = GioOutput::failureLine(bytes, QStringLiteral("smb://u@h/s"));
    if (failure
        && (failure->isEmpty() || failure->contains(QLatin1Char('\n')) || *failure != failure->trimmed()))
        std::abort();

    GioPromptAnswerer answerer({{QStringLiteral("User"), QStringLiteral("u")}});
    const qsizetype split = qMin(qsizetype(data[0]), bytes.size());
    answerer(bytes.left(split));
    answerer(bytes.mid(split));

    const QList<MountEntry> entries = MountTable::parse(bytes).entries();
    for (const auto& [host, share] : {std::pair{QStringLiteral("h"), QStringLiteral("s")},
                                      std::pair{QStringLiteral("fileserver"), QStringLiteral("data")}}) {
        const std::optional<QString> found = SystemShareMounts::find(bytes, host, share);
        if (found && std::none_of(entries.begin(), entries.end(), [&](const MountEntry& entry) {
                return entry.mountPoint == *found;
            }))
            std::abort();
    }
    return 0;
}

}  // namespace gio_output_fuzzer
