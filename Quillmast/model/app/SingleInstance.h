#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class InstanceServer;

// One running Quillmast per user: the first launch listens for the others,
// which hand their links and folders to it and end. The socket lies in the
// user's private temporary folder ($XDG_RUNTIME_DIR/quillmast, mode 0700,
// owner checked), and the server also checks each peer's user.
class SingleInstance
{
public:
    enum class Role {
        // This launch runs the application; server is set when listening worked.
        first,
        // The running instance took this launch's arguments; end with success.
        handedOver,
        // An instance runs but did not take the arguments; problem says why.
        failed,
    };

    struct Claim
    {
        Role role = Role::first;
        std::unique_ptr<InstanceServer> server;
        QString problem;
    };

    // Where this user's instance listens: the name carries the uid. None,
    // logged, when the private temporary folder cannot be made.
    static std::optional<QString> socketPath();

    // Hands arguments (absolute paths and links, see LaunchRequest) to the
    // instance at socketPath, or becomes that instance. A lock file beside
    // the socket keeps two launches from both becoming the first.
    static Claim claim(const QString& socketPath, const QStringList& arguments,
                       std::chrono::milliseconds timeout = std::chrono::seconds(5));
};
