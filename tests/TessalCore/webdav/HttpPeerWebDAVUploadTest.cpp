#include "TessalCore/webdav/WebDAVUpload.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/webdav/WebDAVAddress.h"
#include "TessalCore/webdav/WebDAVProvider.h"
#include "TessalCore/webdav/WebDAVSession.h"
#include "tests/TessalCore/webdav/WebDAVPeerSession.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/PeerRequired.h"
#include "tests/support/TempDir.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace httpPeerWebDAVUploadTest {

namespace {

QStringList namesIn(TessalProvider& provider, const QString& folder)
{
    QStringList names;
    for (const FileItem& item : provider.ls(folder, true).drain())
        names << item.name();
    names.sort();
    return names;
}

// The method and the last path component of each logged request.
QStringList methodsAndNames(const QStringList& requests)
{
    QStringList result;
    for (const QString& line : requests) {
        const QString target = line.section(QLatin1Char(' '), 1, 1);
        QString name = target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
        if (name.startsWith(QStringLiteral(".qm-upload-")))
            name = QStringLiteral(".qm-upload-*");
        result << line.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') + name;
    }
    return result;
}

class HttpPeerWebDAVUpload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_session.failure().isEmpty())
            QM_PEER_DID_NOT_START(m_session.failure());
    }

    WebDAVProvider& provider() { return m_session.provider(); }
    QString at(const QString& name) const { return m_session.folder() + QLatin1Char('/') + name; }

    // The upload alone, with a session of its own, past the provider's look
    // at what is there.
    WebDAVUpload upload()
    {
        const std::optional<WebDAVAddress> address = WebDAVAddress::parse(m_session.areaUrl());
        auto session = std::make_shared<WebDAVSession>(
            m_session.http(), *address,
            HttpCredentials::forUrl(address->base(), test::HttpPeer::user(), test::HttpPeer::password()));
        return WebDAVUpload(session, DiagnosticLog::shared());
    }

    test::WebDAVPeerSession m_session{QStringLiteral("basic")};
};

}  // namespace

// The old file stays whole under its name until the new one is in: the
// bytes go beside it, and one MOVE puts them in its place.
TEST_F(HttpPeerWebDAVUpload, ReplacesAFileByOneMoveFromAHiddenSibling)
{
    provider().write(at(QStringLiteral("f")), "the old content", false);
    test::TempDir local;
    const QString source = local.file(QStringLiteral("new"), "the new content");
    FileTransferRequest request;
    request.overwrite = true;

    provider().uploadFromLocal(source, at(QStringLiteral("f")), request);
    provider().write(at(QStringLiteral("g")), "written", false);

    EXPECT_EQ(provider().read(at(QStringLiteral("f"))), "the new content");
    EXPECT_EQ(provider().read(at(QStringLiteral("g"))), "written");
    EXPECT_EQ(namesIn(provider(), m_session.folder()), (QStringList{"f", "g"}));
    const QStringList sent = methodsAndNames(m_session.requestsLogged());
    EXPECT_EQ(sent.filter(QRegularExpression(QStringLiteral("^(PUT|MOVE) "))),
              (QStringList{"PUT .qm-upload-*", "MOVE .qm-upload-*", "PUT .qm-upload-*", "MOVE .qm-upload-*",
                           "PUT .qm-upload-*", "MOVE .qm-upload-*"}))
        << sent.join(QLatin1Char('\n')).toStdString();
}

// What arrived while the bytes went is kept, and the temporary goes.
TEST_F(HttpPeerWebDAVUpload, WithoutOverwriteAFileThatArrivedMeanwhileIsKept)
{
    provider().write(at(QStringLiteral("f")), "arrived meanwhile", false);
    const QString path = at(QStringLiteral("f"));
    try {
        upload().run(path, false, [] { return WebDAVUpload::Body{"new", nullptr, false}; });
        FAIL() << "the upload replaced the file";
    } catch (const TessalError& error) {
        EXPECT_EQ(error, TessalError::alreadyExists(path));
    }
    EXPECT_EQ(provider().read(path), "arrived meanwhile");
    EXPECT_EQ(namesIn(provider(), m_session.folder()), QStringList{"f"});
}

// A failed PUT (no such folder) leaves nothing behind and says so.
TEST_F(HttpPeerWebDAVUpload, AFailedUploadLeavesNoTemporary)
{
    const QString path = at(QStringLiteral("missing/f"));
    EXPECT_THROW(provider().write(path, "x", true), TessalError);
    EXPECT_EQ(namesIn(provider(), m_session.folder()), QStringList());
}

// A file never takes the place of a folder, as a PUT onto it never did.
TEST_F(HttpPeerWebDAVUpload, AFolderIsNeverReplacedByAFile)
{
    provider().mkdir(at(QStringLiteral("d")), false);
    provider().write(at(QStringLiteral("d/inside")), "kept", false);
    EXPECT_EQ(TessalError::notAFile(at(QStringLiteral("d"))), [&] {
        try {
            provider().write(at(QStringLiteral("d")), "a file", true);
        } catch (const TessalError& error) {
            return error;
        }
        return TessalError::operationCancelled();
    }());
    EXPECT_EQ(provider().read(at(QStringLiteral("d/inside"))), "kept");
    EXPECT_EQ(namesIn(provider(), m_session.folder()), QStringList{"d"});
}

}  // namespace httpPeerWebDAVUploadTest
