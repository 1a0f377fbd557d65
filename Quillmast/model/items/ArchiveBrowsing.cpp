/*
 * Lets a pane browse an archive like a folder, asking for a password where one is needed.
 * openArchive starts from a row and has copyOut bring an archive that is not on the local disk
 * into a temporary folder; revealEntry starts from a path and ends with the cursor on one entry.
 * Both give a provider to connectAndSwitch, which connects it on the I/O pool and then moves the
 * pane to it. The loading indicator and a cancellation token accompany the copy and each connect,
 * and the two entry points hide the indicator once connectAndSwitch has answered.
 */
#include "Quillmast/model/items/ArchiveBrowsing.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/archives/ArchiveBrowseRule.h"
#include "Quillmast/model/archives/ArchiveLoadingIndicator.h"
#include "Quillmast/model/archives/ArchivePasswordCheck.h"
#include "Quillmast/model/archives/ArchivePasswordDialog.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/pane/ArchiveFrame.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/archive/ArchiveProvider.h"
#include "TessalCore/archive/RARProvider.h"
#include "TessalCore/core/PathComponents.h"
#include "TessalCore/core/ProviderTraits.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/local/StagedFileWriter.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcArchive, "quillmast.archive")

namespace {

// The text serves the dialogs and also isPasswordError, which searches it for words, so a change
// of wording in UserFacingError can change when a password is asked for.
QString describe(const std::exception_ptr& error)
{
    return UserFacingError::of(error).description;
}

QString openingMessage(const QString& name)
{
    return QStringLiteral("Opening ") + DisplayName::shown(name) + QStringLiteral("...");
}

const QString installUnar = QStringLiteral("Install it with: sudo apt install unar");

}  // namespace

ArchiveBrowsing::ArchiveBrowsing(DualPaneController& panes, ArchiveBrowsingServices services, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_services(std::move(services))
{
}

// The handler looks the path up among the active pane's items and does nothing when no row has it.
// It captures this, so the registry must not run it after this object is gone.
void ArchiveBrowsing::registerOn(CommandRegistry& registry)
{
    registry.add(CommandId::openArchive, [this](const CommandContext& context) {
        for (const FileItem& item : m_panes.activePaneManager().items()) {
            if (item.path() == context.argument) {
                // The task is not awaited: it goes on by itself after the handler returns.
                // openArchive takes the item by value because the pane may replace its list
                // meanwhile.
                openArchive(item);
                return;
            }
        }
    });
}

// A provider that knows it is encrypted makes any failure count as a password error; otherwise the
// error text decides.
bool ArchiveBrowsing::isPasswordError(const std::exception_ptr& error, const ArchiveProvider& provider,
                                      const QString& archiveName)
{
    if (provider.isEncrypted())
        return true;
    QString text = describe(error);
    // Path and name go first, so that a word in them is not taken for the reason. The path must go
    // before the name: with /encrypted/a.zip, removing a.zip first would leave /encrypted/ behind,
    // which matches. Both are removed before lowering the case, since the removal is
    // case-sensitive.
    text.remove(provider.archivePath());
    if (!archiveName.isEmpty())
        text.remove(archiveName);
    text = text.toLower();
    return text.contains(QLatin1String("password")) || text.contains(QLatin1String("encrypted"));
}

QCoro::Task<> ArchiveBrowsing::openArchive(FileItem item)
{
    // Becomes null if this object is destroyed while the coroutine is suspended; members may be
    // used after a wait only when it is still set.
    QPointer<QObject> self(this);
    if (item.isDirectory()) {
        qCInfo(lcArchive) << "openArchive: item is directory, returning";
        co_return;
    }
    const ArchiveBrowseRule rule(item);
    if (!rule.isBrowsable()) {
        auto telling = tell(AlertStyle::informational, QStringLiteral("Archive Browsing Not Supported"),
                            rule.extension().toUpper()
                                + QStringLiteral(" archives can be extracted but not browsed. "
                                                 "Use Extract Archive instead."));
        co_await telling;
        co_return;
    }
    qCInfo(lcArchive).noquote() << "openArchive: opening" << DisplayName::shown(item.name())
                                << "with extension:" << rule.extension();
    PaneManager& pane = m_panes.activePaneManager();
    std::optional<QString> nestedFolder;
    QString archivePath = item.path();
    // The archive readers work on a local file path, so an archive inside another archive or on a
    // remote provider is copied out first. A set nestedFolder marks this case from here on.
    if (!ProviderTraits::of(pane.provider().get()).isLocalDisk) {
        auto copying = copyOut(pane, item);
        nestedFolder = co_await copying;
        if (!self || !nestedFolder)
            co_return;
        // Must build the same file name as copyOut does, or the provider would look for a file
        // that was never written.
        archivePath = *nestedFolder + QLatin1Char('/') + AppPaths::safeLocalName(item.name());
    }
    if (rule.firstReader() == ArchiveBrowseRule::Reader::rar
        && !RARProvider::isUnarAvailable(m_services.tools)) {
        // The copy is of no use without a reader, and removing it before the message keeps it from
        // lying on disk while the dialog is open.
        if (nestedFolder)
            ArchiveFrame::removeTempDir(*nestedFolder);
        auto refusing = refuseRarWithoutUnar(rule);
        co_await refusing;
        co_return;
    }
    auto provider
        = ArchiveBrowseRule::makeProvider(rule.firstReader(), archivePath, std::nullopt, m_services.tools);
    auto connecting = connectAndSwitch(std::move(provider), item, nestedFolder);
    const bool opened = co_await connecting;
    if (self)
        hideLoading();
    // After a success the folder has to stay, because the pane now reads the archive from it. This
    // needs no member, so it runs even when the object is gone.
    if (!opened && nestedFolder)
        ArchiveFrame::removeTempDir(*nestedFolder);
}

// Opens the archive at the folder that holds entryPath, then looks for the entry among the rows
// shown. If the filter hides it or it does not exist, the cursor is left alone.
QCoro::Task<> ArchiveBrowsing::revealEntry(QString archivePath, QString entryPath)
{
    QPointer<QObject> self(this);
    FileItem item;
    item.setPath(archivePath);
    item.setName(PathComponents::last(archivePath));
    const ArchiveBrowseRule rule(item);
    if (!rule.isBrowsable())
        co_return;
    // Asked before the pane leaves a nested archive, so a refusal leaves the pane where it was.
    auto refusing = refuseRarWithoutUnar(rule);
    const bool refused = co_await refusing;
    if (refused || !self)
        co_return;
    PaneManager& pane = m_panes.activePaneManager();
    if (pane.isInNestedArchive()) {
        // The archives entered before hold their copies: going up from this
        // one must not lead back into them.
        auto leaving = pane.switchProvider(std::make_shared<LocalProvider>(QStringLiteral("/")),
                                           PathComponents::deletingLast(archivePath), std::nullopt, true);
        co_await leaving;
        if (!self)
            co_return;
    }
    auto provider
        = ArchiveBrowseRule::makeProvider(rule.firstReader(), archivePath, std::nullopt, m_services.tools);
    auto connecting
        = connectAndSwitch(std::move(provider), item, std::nullopt, PathComponents::deletingLast(entryPath));
    const bool opened = co_await connecting;
    if (!self)
        co_return;
    hideLoading();
    if (!opened)
        co_return;
    // Asked for again because the waits above may have changed which pane is active.
    PaneManager& shown = m_panes.activePaneManager();
    const QList<FileItem>& rows = shown.filteredItems();
    for (int row = 0; row < rows.size(); ++row) {
        if (rows[row].hasPath(entryPath)) {
            shown.setCursorIndex(row);
            break;
        }
    }
}

// Answers true when the archive cannot be read, after the user has been told. Other formats answer
// false without looking for unar. The rule is a reference, but it is read only before the first
// wait.
QCoro::Task<bool> ArchiveBrowsing::refuseRarWithoutUnar(const ArchiveBrowseRule& rule)
{
    if (rule.firstReader() != ArchiveBrowseRule::Reader::rar
        || RARProvider::isUnarAvailable(m_services.tools))
        co_return false;
    qCInfo(lcArchive) << "RAR: unar NOT available";
    auto telling = tell(AlertStyle::warning, QStringLiteral("RAR Support Not Available"),
                        QStringLiteral("RAR archives require unar to be installed.\n\n") + installUnar);
    co_await telling;
    co_return true;
}

// Copies the archive into a new temporary folder and answers that folder, which the caller then
// has to remove or hand on. No value means that there is nothing to open; the user has been told
// if the copy failed and hears nothing after a cancel.
QCoro::Task<std::optional<QString>> ArchiveBrowsing::copyOut(PaneManager& pane, FileItem item)
{
    QPointer<QObject> self(this);
    const auto token = showCancellableLoading(openingMessage(item.name()));
    std::optional<QString> folder;
    std::exception_ptr failure;
    try {
        folder = ArchiveFrame::makeTempDir();
        // Runs on a pool thread, so it holds its own copies and touches no member. The commit
        // comes after the whole stream: a read that throws never reaches it.
        auto copying = onIoPool([provider = pane.provider(), source = item.path(), token,
                                 file = *folder + QLatin1Char('/') + AppPaths::safeLocalName(item.name())] {
            const TransferScope scope(token, nullptr);
            StagedFileWriter writer(file);
            provider->readStream(source, [&writer](const QByteArray& piece) { writer.append(piece); });
            writer.commit(false);
        });
        co_await copying;
    } catch (...) {
        // A handler cannot contain co_await, so the error is kept and reported after the try
        // block.
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    hideLoading();
    // The token is tested even without a failure, since the copy may have finished just as the
    // user cancelled.
    if (!failure && !token->isCancelled())
        co_return folder;
    if (folder)
        ArchiveFrame::removeTempDir(*folder);
    if (token->isCancelled())
        co_return std::nullopt;
    // Here failure is certainly set: the case of neither failure nor cancel has returned above.
    auto telling = tell(AlertStyle::critical, QStringLiteral("Cannot Open Archive"),
                        QStringLiteral("Couldn't extract ") + DisplayName::shown(item.name())
                            + QStringLiteral(": ") + describe(failure));
    co_await telling;
    co_return std::nullopt;
}

// Whether the pane now shows the archive.
QCoro::Task<bool> ArchiveBrowsing::connectAndSwitch(std::shared_ptr<ArchiveProvider> provider, FileItem item,
                                                    std::optional<QString> nestedFolder, QString initialPath)
{
    QPointer<QObject> self(this);
    const ArchiveBrowseRule rule(item);
    // Kept because provider is replaced after each password, while the file stays the same.
    const QString archivePath = provider->archivePath();
    // Each round is one connect. The first has no password, and attempts counts the passwords
    // entered since: with a limit of 3 there are up to four connects, and the third wrong password
    // ends the loop.
    for (int attempts = 0;;) {
        const auto token = showCancellableLoading(openingMessage(item.name()));
        std::exception_ptr failure;
        try {
            // Some formats connect with any password, so for them a small file is read as a test.
            // If that read throws, it is handled like a failed connect. Without a password there
            // is nothing to test.
            auto connecting
                = onIoPool([provider, token, checksPassword = rule.acceptsAnyPasswordAtConnect()] {
                      const TransferScope scope(token, nullptr);
                      provider->connect();
                      if (checksPassword && provider->password())
                          ArchivePasswordCheck::readSmallestFile(*provider);
                  });
            co_await connecting;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return false;
        // Whatever the connect came to, the user has left it.
        if (token->isCancelled())
            co_return false;
        // The token is not looked at again in this round, so a cancel from here on would have no
        // effect.
        if (m_services.loading)
            m_services.loading->setCancelAction({});
        if (!failure) {
            PaneManager& pane = m_panes.activePaneManager();
            // A copied archive is entered on top of the present one, together with its folder; a
            // local one replaces the provider and opens at initialPath.
            if (nestedFolder) {
                auto entering = pane.enterNestedArchive(provider, item.name(), *nestedFolder);
                co_await entering;
            } else {
                auto switching = pane.switchProvider(provider, initialPath, std::nullopt, true);
                co_await switching;
            }
            if (self && provider->leftOutMembers() > 0) {
                auto telling = tell(AlertStyle::informational, QStringLiteral("Some Members Are Not Shown"),
                                    leftOutText(item.name(), provider->leftOutMembers()));
                co_await telling;
            }
            // Stays true even if the object went away meanwhile, so that openArchive does not
            // delete a copy the pane has taken.
            co_return true;
        }
        // Only a password error is worth another round; other failures are reported and end the
        // opening.
        if (!isPasswordError(failure, *provider, item.name())) {
            qCInfo(lcArchive).noquote() << "connect failed:" << DisplayName::shown(describe(failure));
            auto telling
                = tell(AlertStyle::critical, QStringLiteral("Cannot Open Archive"), describe(failure));
            co_await telling;
            co_return false;
        }
        if (attempts >= maximumPasswordAttempts) {
            auto telling = tell(AlertStyle::warning, QStringLiteral("Too Many Failed Attempts"),
                                QStringLiteral("The archive could not be opened after ")
                                    + QString::number(attempts) + QStringLiteral(" password attempts."));
            co_await telling;
            co_return false;
        }
        if (attempts > 0) {
            auto telling = ArchivePasswordDialog::showIncorrectPasswordError(
                *m_services.context->prompter, item.name(), m_services.context->window);
            co_await telling;
        }
        auto prompting = ArchivePasswordDialog::promptForPassword(*m_services.context->prompter, item.name(),
                                                                  m_services.context->window);
        const std::optional<QString> password = co_await prompting;
        if (!self || !password)
            co_return false;
        // Checked only now, since a 7z archive without a password gets this far without needing
        // unar.
        if (rule.isSevenZip() && !RARProvider::isUnarAvailable(m_services.tools)) {
            auto telling = tell(AlertStyle::warning, QStringLiteral("Encrypted 7z Archive"),
                                QStringLiteral("Browsing password-protected 7z archives needs unar.\n\n")
                                    + installUnar);
            co_await telling;
            co_return false;
        }
        // The password is given at construction, so each try needs a new provider. The rule names
        // the reader for this case separately from the first one.
        provider = ArchiveBrowseRule::makeProvider(rule.readerWithPassword(), archivePath, password,
                                                   m_services.tools);
        ++attempts;
    }
}

// A count of 1 gives "1 member of", a count of 3 "3 members of", each followed by the archive's
// name in quotes.
QString ArchiveBrowsing::leftOutText(const QString& archiveName, qsizetype count)
{
    const QString members
        = count == 1 ? QStringLiteral("1 member") : QString::number(count) + QStringLiteral(" members");
    return members + QStringLiteral(" of \u201C") + DisplayName::shown(archiveName)
        + QStringLiteral("\u201D left out: their names cannot be read exactly.");
}

// Finishes when the user has closed the message; the answer is dropped. The strings are taken by
// value so that they live as long as the coroutine.
QCoro::Task<> ArchiveBrowsing::tell(AlertStyle style, QString title, QString text)
{
    auto asking
        = m_services.context->prompter->ask(Alert::message(style, title, text, m_services.context->window));
    co_await asking;
}

void ArchiveBrowsing::showLoading(const QString& message)
{
    if (m_services.loading)
        m_services.loading->showLoading(message);
}

// Makes a new token for each call, so an earlier cancel does not carry over to the next attempt.
// Without an indicator the token is still returned, but nothing here can cancel it.
std::shared_ptr<TransferCancellationToken> ArchiveBrowsing::showCancellableLoading(const QString& message)
{
    auto token = std::make_shared<TransferCancellationToken>();
    showLoading(message);
    if (m_services.loading) {
        // The overlay goes at once: a reader that cannot be interrupted
        // then ends unseen, and its result is dropped.
        m_services.loading->setCancelAction([token, loading = m_services.loading] {
            token->cancel();
            loading->hideLoading();
        });
    }
    return token;
}

void ArchiveBrowsing::hideLoading()
{
    if (m_services.loading)
        m_services.loading->hideLoading();
}
