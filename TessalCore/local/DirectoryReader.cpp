/*
 * Lists an open folder by parsing the records that getdents64 packs into a buffer. Both public
 * methods share one loop and differ in whether types are kept and a callback is told of each
 * batch. Reading starts at the descriptor's current offset and moves it to the end, so a second
 * listing through the same descriptor needs a rewind first.
 */
#include "TessalCore/local/DirectoryReader.h"

#include "TessalCore/platform/PlatformError.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace {

constexpr size_t kEntryBufferSize = 64 * 1024;

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// getdents64 straight into one buffer: no DIR allocation and no
// duplicated descriptor for every folder of a walk. Types only when asked.
void read(int folderFd, const QString& folderPath, bool includeHidden, std::vector<QByteArray>& result,
          std::vector<unsigned char>* types, const DirectoryReader::NamesRead& namesRead)
{
    std::vector<char> buffer(kEntryBufferSize);
    for (;;) {
        const ssize_t filled = ::getdents64(folderFd, buffer.data(), buffer.size());
        if (filled < 0) {
            if (errno == EINTR)
                continue;
            throw PlatformException(PlatformError::fromErrno(errno, folderPath));
        }
        if (filled == 0)
            return;
        const size_t from = result.size();
        for (ssize_t offset = 0; offset < filled;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer.data() + offset);
            // Records vary in length, so d_reclen leads to the next one. The step comes before the
            // filter, since a skipped entry would otherwise be parsed forever.
            offset += entry->d_reclen;
            if (isDotOrDotDot(entry->d_name) || (!includeHidden && entry->d_name[0] == '.'))
                continue;
            result.emplace_back(entry->d_name, qsizetype(std::strlen(entry->d_name)));
            // Reached only for names that were kept, so types[i] belongs to names[i].
            if (types)
                types->push_back(entry->d_type);
        }
        // If the first read kept 3 names and the second 2, the second call gets 5 names and from =
        // 3. A batch whose names were all filtered out is not announced. Later reads may
        // reallocate the vector, so the callback must not keep references into it.
        if (namesRead && result.size() > from)
            namesRead(result, from);
    }
}

}  // namespace

std::vector<QByteArray> DirectoryReader::names(int folderFd, const QString& folderPath, bool includeHidden)
{
    std::vector<QByteArray> result;
    read(folderFd, folderPath, includeHidden, result, nullptr, {});
    return result;
}

DirectoryReader::Entries DirectoryReader::entries(int folderFd, const QString& folderPath, bool includeHidden,
                                                  const NamesRead& namesRead)
{
    Entries result;
    read(folderFd, folderPath, includeHidden, result.names, &result.types, namesRead);
    return result;
}
