#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

struct Alert;
class CommandRegistry;
class DualPaneController;
class UserPrompter;

// Copy Share Link: a link to the active pane's cursor item on a provider
// that can share (an S3 bucket gives a presigned download address valid for
// 24 hours, or less when its keys expire sooner). The link goes to the
// clipboard at once, then an alert confirms it and offers to open it in the
// browser. GUI thread only; the signing runs on the I/O pool.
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
    // the cursor stands on an item.
    void registerOn(CommandRegistry& registry);

    QCoro::Task<> copyShareLink();

    // "Presigned URL Created": "Copied to clipboard. Expires <date>." and the
    // link; OK and Open in Browser.
    static Alert presignedAlert(const QString& link, const QDateTime& expiresAt, QObject* window = nullptr);
    // "Share Link Created" with the link; OK and Open in Browser.
    static Alert sharedAlert(const QString& link, QObject* window = nullptr);
    // "Couldn't Create Share Link" with the error's own words.
    static Alert failureAlert(const std::exception_ptr& error, QObject* window = nullptr);

private:
    bool isAvailable() const;

    DualPaneController& m_panes;
    Services m_services;
};
