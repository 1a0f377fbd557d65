#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

struct Alert;
class CommandRegistry;
struct CommandContext;
class DualPaneController;
class UserPrompter;

// Copy Share Link: a link to the active pane's cursor item on a provider
// that can share (an S3 bucket gives a presigned download address valid for
// 24 hours, or for the seconds the command's argument names, or less when
// its keys expire sooner). The link goes to the clipboard at once, then an
// alert confirms it and offers to open it in the browser, which happens
// only for http and https links. GUI thread only; the signing runs on the
// I/O pool.
class ShareLinkCommand : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        UserPrompter* prompter = nullptr;
        QPointer<QObject> window;
        // Puts text on the clipboard.
        std::function<void(const QString&)> copyText;
        // Hands an address to the default browser.
        std::function<void(const QUrl&)> openUrl;
    };

    ShareLinkCommand(DualPaneController& panes, Services services, QObject* parent = nullptr);

    // copyShareLink, available while the active pane's provider shares and
    // the cursor stands on an item; an argument asks an S3 pane for that
    // many seconds and is refused elsewhere.
    void registerOn(CommandRegistry& registry);

    // expiresIn: the presigned link's lifetime in seconds; the default when absent.
    QCoro::Task<> copyShareLink(std::optional<double> expiresIn = std::nullopt);

    // The presigned lifetime an argument names: the default for none, else
    // whole seconds from one to seven days' worth, the longest S3 signs
    // for; nothing for any other text.
    static std::optional<double> lifetime(const QString& argument);

    // "Presigned URL Created": "Copied to clipboard. Expires <date>." and the
    // link; OK and Open in Browser.
    static Alert presignedAlert(const QString& link, const QDateTime& expiresAt, QObject* window = nullptr);
    // "Share Link Created" with the link; OK and Open in Browser.
    static Alert sharedAlert(const QString& link, QObject* window = nullptr);
    // "Couldn't Create Share Link" with the error's own words.
    static Alert failureAlert(const std::exception_ptr& error, QObject* window = nullptr);

private:
    bool isAvailable(const CommandContext& context) const;
    bool isAvailable() const;

    DualPaneController& m_panes;
    Services m_services;
};
