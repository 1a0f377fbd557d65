/*
 * Tool output is cut into bounded pieces and passed to the sink while the tool still runs.
 * fromTool() does this for a prepared request, and fromSevenZip() builds the 7z request and turns
 * a failed run into an error. That error can therefore come after the sink has already received
 * bytes.
 */
#include "TessalCore/archive/MemberStream.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/process/ProcessRequest.h"

namespace MemberStream {

namespace {

// Two and a half chunks leave as two full pieces and a half one; an empty piece never reaches the
// sink.
void handOut(const QByteArray& piece, const ByteStream::Sink& sink)
{
    for (qsizetype offset = 0; offset < piece.size(); offset += ByteStream::chunkBytes)
        sink(piece.mid(offset, ByteStream::chunkBytes));
}

}  // namespace

ArchiveToolRun fromTool(ProcessRequest request, const ByteStream::Sink& sink)
{
    // Capturing the sink by reference works because the run blocks until the tool is done.
    request.onOutput = [&sink](const QByteArray& piece) { handOut(piece, sink); };
    request.keepOutput = false;
    const ArchiveToolRun run = ArchiveToolRun::run(request);
    if (run.cancelled)
        throw TessalError::operationCancelled();
    return run;
}

void fromSevenZip(const QString& tool, const QString& archive, const QString& member, const QString& password,
                  const QString& shownPath, const ByteStream::Sink& sink)
{
    ProcessRequest request;
    request.program = tool;
    // Without -p, 7z asks for the password on standard input. -spd: the
    // member's name is no wildcard pattern.
    request.arguments = {QStringLiteral("x"),
                         QStringLiteral("-so"),
                         QStringLiteral("-spd"),
                         QStringLiteral("--"),
                         archive,
                         member};
    // The newline ends the answer to the prompt, and is sent even when the password is empty.
    request.input = password.toUtf8() + '\n';
    const ArchiveToolRun run = fromTool(request, sink);
    if (run.succeeded())
        return;
    // Reached only after a failure, so a mention of passwords in a successful run does no harm.
    // Absent error text reads as empty and ends in notFound.
    if (run.reason({}).contains(QStringLiteral("password"), Qt::CaseInsensitive))
        throw TessalError::connectionFailed(QStringLiteral("Incorrect password"));
    throw TessalError::notFound(shownPath);
}

}  // namespace MemberStream
