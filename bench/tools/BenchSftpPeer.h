#pragma once

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/sftp/SFTPConnectionConfig.h"
#include "TessalCore/sftp/SSHTools.h"

#include <QByteArray>

// What the SFTP bench tools connect with, from their shared leading
// arguments SSH_CONFIG KEY PORT USER: the script's server on 127.0.0.1,
// reached through its own ssh configuration and key.
struct BenchSftpPeer
{
    SFTPConnectionConfig config;
    SSHTools tools;
};

inline BenchSftpPeer benchSftpPeer(char** argv)
{
    BenchSftpPeer peer;
    peer.config.host = QStringLiteral("127.0.0.1");
    peer.config.port = QByteArray(argv[3]).toLongLong();
    peer.config.username = PathCodec::decode(argv[4]);
    peer.config.privateKeyPath = PathCodec::decode(argv[2]);
    peer.tools.leadingOptions = {QStringLiteral("-F"), PathCodec::decode(argv[1])};
    return peer;
}
