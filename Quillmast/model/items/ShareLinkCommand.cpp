/*
 * Makes a link to the cursor item on the I/O pool, copies it, and then shows an alert that can
 * open it. The registered command turns its argument into a lifetime and refuses it when the text
 * or the provider does not fit. The provider decides the kind of link: one that can make timed
 * links gets the lifetime, another makes a plain viewer link. Whether an expiry came back then
 * picks the alert.
 */
#include "Quillmast/model/items/ShareLinkCommand.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/ProviderTraits.h"
#include "TessalCore/core/ShareLinkProvider.h"
#include "TessalCore/core/TimedShareLinkAbility.h"

#include <QLocale>

namespace {

// Carries the result from the pool to the GUI thread; expiresAt also decides between the presigned
// and the shared alert.
struct Made
{
    QString link;
    // Only presigned links say when they end.
    std::optional<QDateTime> expiresAt;
};

// The order of the buttons matters: copyShareLink recognises "Open in Browser" as the second
// response, so a button added before it would shift that test.
Alert linkAlert(const QString& title, const QString& text, QObject* window)
{
    Alert alert;
    alert.style = AlertStyle::informational;
    alert.title = title;
    alert.informativeText = text;
    alert.addButton(QStringLiteral("OK"));
    alert.addButton(QStringLiteral("Open in Browser"));
    alert.defaultButton = 0;
    alert.parentWindow = window;
    return alert;
}

// Long date and short time, in the user's own time zone and words.
QString expiryText(const QDateTime& expiresAt)
{
    const QLocale locale;
    const QDateTime local = expiresAt.toLocalTime();
    return locale.toString(local.date(), QLocale::LongFormat) + QStringLiteral(", ")
        + locale.toString(local.time(), QLocale::ShortFormat);
}

}  // namespace

ShareLinkCommand::ShareLinkCommand(DualPaneController& panes, Services services, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_services(std::move(services))
{
}

void ShareLinkCommand::registerOn(CommandRegistry& registry)
{
    registry.add(
        CommandId::copyShareLink,
        [this](const CommandContext& context) {
            // An argument that names no lifetime does nothing. The returned task is dropped on
            // purpose: a QCoro task starts at once and runs on without its handle.
            if (const std::optional<double> expiresIn = lifetime(context.argument))
                copyShareLink(*expiresIn);
        },
        [this](const CommandContext& context) { return isAvailable(context); });
}

std::optional<double> ShareLinkCommand::lifetime(const QString& argument)
{
    if (argument.isEmpty())
        return double(TimedShareLinkAbility::defaultLifetime);
    bool ok = false;
    const qint64 seconds = argument.toLongLong(&ok);
    // Seven days are 604800 seconds: "604800" passes, while "0", "604801" and "1.5" give nothing.
    if (!ok || seconds < 1 || seconds > 7 * 24 * 3600)
        return std::nullopt;
    return double(seconds);
}

bool ShareLinkCommand::isAvailable(const CommandContext& context) const
{
    if (!isAvailable())
        return false;
    if (context.argument.isEmpty())
        return true;
    // An argument needs a provider with timed links, since a plain share link would ignore the
    // seconds.
    return lifetime(context.argument).has_value()
        && ProviderTraits::of(m_panes.activeLocation().provider().get()).timedShareLinks;
}

bool ShareLinkCommand::isAvailable() const
{
    // The parent entry is a way up rather than an item of the folder, so it cannot be shared.
    const std::optional<FileItem> item = m_panes.activeRows().cursorItem();
    return ShareLinkProvider::of(m_panes.activeLocation().provider().get()) && item
        && !item->isParentDirectoryEntry();
}

Alert ShareLinkCommand::presignedAlert(const QString& link, const QDateTime& expiresAt, QObject* window)
{
    return linkAlert(QStringLiteral("Presigned URL Created"),
                     QStringLiteral("Copied to clipboard. Expires ") + expiryText(expiresAt)
                         + QStringLiteral(".\n\n") + link,
                     window);
}

Alert ShareLinkCommand::sharedAlert(const QString& link, QObject* window)
{
    return linkAlert(QStringLiteral("Share Link Created"),
                     QStringLiteral("The link has been copied to clipboard:\n\n") + link, window);
}

Alert ShareLinkCommand::failureAlert(const std::exception_ptr& error, QObject* window)
{
    return Alert::message(AlertStyle::warning, QStringLiteral("Couldn't Create Share Link"),
                          FileOperationErrorDialog::fullText(error), window);
}

QCoro::Task<> ShareLinkCommand::copyShareLink(std::optional<double> expiresIn)
{
    // Tested again for callers that bypass the registry. It also proves that the cursor has an
    // item, which the path below relies on.
    if (!isAvailable())
        co_return;
    QPointer<ShareLinkCommand> self(this);
    // Held by the pool job too, so the provider outlives a pane that moves on; the path is fixed
    // now for the same reason.
    const std::shared_ptr<TessalProvider> provider = m_panes.activeLocation().provider();
    const QString path = m_panes.activeRows().cursorItem()->path();
    const double seconds = expiresIn.value_or(double(TimedShareLinkAbility::defaultLifetime));
    auto making = onIoPool([provider, path, seconds]() -> Made {
        // Timed links come first, as a provider may offer both kinds. The fallback does not use
        // the seconds.
        if (auto* timed = TimedShareLinkAbility::of(provider.get())) {
            const ShareLink link = timed->createTimedShareLink(path, seconds);
            return {link.url, link.expiresAt};
        }
        const ShareLink link
            = ShareLinkProvider::of(provider.get())->createShareLink(path, ShareAccessLevel::viewer);
        return {link.url, std::nullopt};
    });
    std::exception_ptr failure;
    // Error and result leave the try block in variables, because C++ allows no co_await in a catch
    // block and the failure alert must be awaited.
    Made made;
    try {
        made = co_await making;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        co_await m_services.prompter->ask(failureAlert(failure, m_services.window));
        co_return;
    }
    if (m_services.copyText)
        m_services.copyText(made.link);
    const Alert alert = made.expiresAt ? presignedAlert(made.link, *made.expiresAt, m_services.window)
                                       : sharedAlert(made.link, m_services.window);
    const AlertAnswer answer = co_await m_services.prompter->ask(alert);
    // The object may have gone while the alert was open, so self is tested before m_services. OK,
    // or a missing openUrl, ends here with the link already copied.
    if (!self || answer.response != Alert::firstButtonResponse + 1 || !m_services.openUrl)
        co_return;
    // A provider's link could name a local file or a script; only web addresses open.
    const QUrl url = QUrl::fromEncoded(made.link.toUtf8(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")))
        m_services.openUrl(url);
}
