#pragma once

#include "TessalCore/archive/ArchiveToolRun.h"
#include "TessalCore/core/ByteStream.h"

struct ProcessRequest;

// How a member's bytes leave an archive: never whole, always in pieces of
// at most ByteStream::chunkBytes.
namespace MemberStream {

// Runs request with its standard output handed to sink as it comes; the
// run as ArchiveToolRun judges it (no output kept). Throws
// operationCancelled when the bound transfer token was cancelled.
ArchiveToolRun fromTool(ProcessRequest request, const ByteStream::Sink& sink);
// The member of archive that 7z (at tool) reads, the password on its
// standard input, never in its arguments. Throws connectionFailed
// "Incorrect password" when 7z says the password is wrong, notFound with
// shownPath for any other failure.
void fromSevenZip(const QString& tool, const QString& archive, const QString& member, const QString& password,
                  const QString& shownPath, const ByteStream::Sink& sink);

}  // namespace MemberStream
