// Feeds arbitrary bytes as an FTP server's listing: the first byte picks
// MLSD or LIST and the host's file name encoding, the rest is the listing;
// the same bytes go through the reader of curl's trace dump as well.
// Every entry read must have a name that is one safe component, the path of
// that name in its folder and no negative size; AddressSanitizer and
// UndefinedBehaviorSanitizer turn any read outside the text into a crash.

#include "FuzzSeeds.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/ftp/CurlTrace.h"
#include "TessalCore/ftp/FTPListingParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace ftp_listing_fuzzer {

const QString kFolder = QStringLiteral("/srv/ftp");

void checkEntry(const FileItem& item)
{
    const QString name = item.name();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || item.size() < 0
        || item.path() != kFolder + QLatin1Char('/') + name)
        std::abort();
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The first byte: bit 0 MLSD, the rest the encoding's place in allCases.
    const auto first = [](bool isMLSD, FTPFilenameEncoding encoding) {
        return QByteArray(1, char(isMLSD | FTPFilenameEncodings::allCases().indexOf(encoding) << 1));
    };
    writeFuzzSeeds({
        // vsftpd's LIST.
        first(false, FTPFilenameEncoding::utf8)
            + "drwxr-xr-x    2 1000     1000         4096 Mar 05  2021 old folder\r\n"
              "-rw-r--r--    1 1000     1000           12 May 30 09:15 f.txt\r\n"
              "lrwxrwxrwx    1 1000     1000            5 Jan 02 10:00 link -> f.txt\r\n",
        // pyftpdlib's MLSD.
        first(true, FTPFilenameEncoding::utf8)
            + "type=cdir;perm=elad;unique=803g2;modify=20240102030405; .\r\n"
              "type=dir;perm=elad;unique=803g3;modify=20230102030405; sub dir\r\n"
              "type=file;perm=radfw;size=12;unique=803g4;modify=20230102030405.123; a.txt\r\n"
              "type=OS.unix=slink:/x;size=3; l\r\n",
        // pyftpdlib's LIST of a Latin-1 host.
        first(false, FTPFilenameEncoding::latin1)
            + "total 8\r\n"
              "-rw-r--r--   1 ftp      ftp            7 Jun 01  2023 caf\xe9.txt\r\n",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool isMLSD = data[0] & 1;
    const QList<FTPFilenameEncoding> encodings = FTPFilenameEncodings::allCases();
    const FTPFilenameEncoding encoding = encodings.at((data[0] >> 1) % encodings.size());
    const QByteArray output(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (CurlTrace::receivedData(output).size() > output.size())
        std::abort();
    const QDateTime now(QDate(2024, 6, 1), QTime(12, 0));
    for (const QString& line : FTPListingParser::entryLines(output, isMLSD, encoding)) {
        const std::optional<FileItem> item = isMLSD ? FTPListingParser::parseMLSDLine(line, kFolder, now)
                                                    : FTPListingParser::parseListLine(line, kFolder, now);
        if (item)
            checkEntry(*item);
        FTPListingParser::listsMode(line, isMLSD);
        FTPListingParser::carriesTimeOfDay(line);
    }
    return 0;
}

}  // namespace ftp_listing_fuzzer
