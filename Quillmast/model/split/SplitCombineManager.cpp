/*
 * Wraps the blocking split and combine work in its dialogue with the user: a run opens a progress
 * view with its own cancellation box, awaits the work on the transfer pool and ends in at most one
 * message. The worker reaches the GUI only through queued progress updates, and the GUI reaches
 * the worker only through the box. Both kinds of run turn an exception into a UserFacingError and
 * hand it, with the success text, to report(), which settles the message and the returned bool.
 * The manager may be destroyed while a run is suspended, so its members are touched after a pool
 * await only once the QPointer has been checked.
 */
#include "Quillmast/model/split/SplitCombineManager.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/split/PartSizeChoice.h"
#include "Quillmast/model/split/SplitCombineIO.h"
#include "Quillmast/model/transfer/CancellationBox.h"
#include "Quillmast/model/transfer/TransferPool.h"
#include "TessalCore/core/PathCodec.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Follows links, so a link gives the size of its target. An empty result means stat failed, and
// each caller picks its own fallback: the item's listed size, or 0 in a sum.
std::optional<qint64> fileSizeOnDisk(const QString& path)
{
    struct stat status
    {
    };
    if (::stat(PathCodec::encode(path).constData(), &status) != 0)
        return std::nullopt;
    return qint64(status.st_size);
}

// Hands the worker's byte counts to the view on the GUI thread, which may
// have gone by the time one arrives.
SplitCombineIO::Progress progressTo(QObject* context, const std::shared_ptr<SplitProgressView>& view,
                                    qint64 total)
{
    // Weak, so an update still waiting in the event queue cannot keep the progress view open after
    // its run has dropped it.
    std::weak_ptr<SplitProgressView> weakView = view;
    return [context = QPointer<QObject>(context), weakView, total](qint64 done) {
        QMetaObject::invokeMethod(
            context,
            [weakView, done, total] {
                if (const auto shown = weakView.lock())
                    shown->update(done, total);
            },
            Qt::QueuedConnection);
    };
}

}  // namespace

SplitCombineManager::SplitCombineManager(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

// The style is an AlertStyle carried as an int and cast back here, so pass only values cast from
// that enum.
QCoro::Task<> SplitCombineManager::tell(int style, QString text)
{
    // The text is the whole message: it goes in the title, with nothing below.
    auto asking
        = m_services.prompter->ask(Alert::message(AlertStyle(style), text, QString(), m_services.window));
    co_await asking;
}

QCoro::Task<std::optional<qint64>> SplitCombineManager::splittableSize(FileItem item)
{
    // The size on disk wins over the one stored in the item, which may be out of date by now; the
    // stored one serves only when stat fails.
    const qint64 size = fileSizeOnDisk(item.path()).value_or(item.size());
    if (size >= 1)
        co_return size;
    auto telling = tell(int(AlertStyle::warning),
                        QStringLiteral("“") + item.name() + QStringLiteral("” is empty — nothing to split."));
    co_await telling;
    co_return std::nullopt;
}

QCoro::Task<bool> SplitCombineManager::acceptPartSize(qint64 partSize, qint64 fileSize)
{
    // The check gives a variant: a QString in it is the refusal, shown word for word, and anything
    // else means the size is accepted.
    const auto checked = PartSizeChoice::check(partSize, fileSize);
    if (const QString* refusal = std::get_if<QString>(&checked)) {
        auto telling = tell(int(AlertStyle::warning), *refusal);
        co_await telling;
        co_return false;
    }
    co_return true;
}

// The item is taken by value because its name is read again after the await, when an object of the
// caller's could be gone.
QCoro::Task<bool> SplitCombineManager::runSplit(FileItem item, qint64 partSize, qint64 totalBytes)
{
    QPointer<SplitCombineManager> self(this);
    auto box = std::make_shared<CancellationBox>();
    std::shared_ptr<SplitProgressView> view
        = m_services.showProgress(QStringLiteral("Splitting ") + item.name(), box);
    const QString source = item.path();
    auto progress = progressTo(this, view, totalBytes);
    // Captures copies and the shared box but not this, so the work can run to its end even if the
    // manager is destroyed meanwhile.
    auto work = [source, partSize, progress, box] {
        return SplitCombineIO::performSplitIO(source, partSize, progress,
                                              [box] { return box->isCancelled(); });
    };
    // After the try block exactly one of these two is set, which is what makes reading *parts
    // below valid whenever failure is empty.
    std::optional<qint64> parts;
    std::optional<UserFacingError> failure;
    try {
        auto splitting = onTransferPool(std::move(work));
        parts = co_await splitting;
    } catch (...) {
        failure = UserFacingError::ofCurrent();
    }
    // Dropped before the report, so the progress view is gone when the message appears, and before
    // the self check, so it goes even without a manager.
    view.reset();
    if (!self)
        co_return false;
    const QString done = failure ? QString()
                                 : QStringLiteral("Split “") + item.name() + QStringLiteral("” into ")
            + QString::number(*parts) + (*parts == 1 ? QStringLiteral(" part.") : QStringLiteral(" parts."));
    auto reporting = report(failure, QStringLiteral("split"), item.name(), done);
    co_return co_await reporting;
}

QCoro::Task<bool> SplitCombineManager::combine(FileItem item)
{
    QPointer<SplitCombineManager> self(this);
    const QString name = item.name();
    if (!name.toLower().endsWith(QLatin1String(".001"))) {
        auto telling
            = tell(int(AlertStyle::warning),
                   QStringLiteral("To combine, select the first part of a split set — the file ending in "
                                  "“.001”."));
        co_await telling;
        co_return false;
    }
    // Cuts the four characters of ".001": "film.mkv.001" gives "film.mkv", which is both the base
    // name of the set and the name of the joined file beside it.
    const QString baseName = name.left(name.size() - 4);
    const QString dir = QFileInfo(item.path()).path();
    const QString output = dir + QLatin1Char('/') + baseName;
    struct stat status
    {
    };
    // lstat does not follow links, so even a dangling link at the output name counts as taken.
    // This check only spares the user a wasted run; performCombineIO looks again before it
    // renames.
    if (::lstat(PathCodec::encode(output).constData(), &status) == 0) {
        auto telling
            = tell(int(AlertStyle::warning),
                   QStringLiteral("“") + baseName
                       + QStringLiteral("” already exists in this folder. Move or rename it first, then "
                                        "combine."));
        co_await telling;
        co_return false;
    }
    auto box = std::make_shared<CancellationBox>();
    std::shared_ptr<SplitProgressView> view
        = m_services.showProgress(QStringLiteral("Combining ") + baseName, box);
    // Runs on the pool because it asks the disk about every part. Parts of 100, 100 and 40 bytes
    // give a total of 240; one whose size cannot be read adds 0, which affects only the progress
    // shown.
    auto measure = [baseName, dir] {
        qint64 total = 0;
        for (const QString& part : SplitCombineIO::partPaths(baseName, dir))
            total += fileSizeOnDisk(part).value_or(0);
        return total;
    };
    std::optional<SplitCombineIO::CombineResult> result;
    std::optional<UserFacingError> failure;
    try {
        auto measuring = onTransferPool(std::move(measure));
        const qint64 total = co_await measuring;
        // progressTo() needs a live manager as its context. The view needs no reset here, as it
        // goes with the coroutine's locals.
        if (!self)
            co_return false;
        auto progress = progressTo(this, view, total);
        auto work = [baseName, dir, output, progress, box] {
            return SplitCombineIO::performCombineIO(baseName, dir, output, progress,
                                                    [box] { return box->isCancelled(); });
        };
        auto combining = onTransferPool(std::move(work));
        result = co_await combining;
    } catch (...) {
        failure = UserFacingError::ofCurrent();
    }
    view.reset();
    if (!self)
        co_return false;
    // Stays empty after a failure, when report() does not use it.
    QString done;
    if (result) {
        done = QStringLiteral("Combined ") + QString::number(result->parts) + QStringLiteral(" parts into “")
            + baseName + QStringLiteral("”.");
        // No value means that no whole-file digest was checked, so the message then makes no claim
        // about the checksum.
        if (result->verified.value_or(false))
            done += QStringLiteral("\nChecksum verified ✓");
    }
    auto reporting = report(failure, QStringLiteral("combine"), baseName, done);
    co_return co_await reporting;
}

QCoro::Task<bool> SplitCombineManager::report(std::optional<UserFacingError> failure, QString verb,
                                              QString name, QString done)
{
    // A cancel also arrives as a failure, so it must be sorted out first or it would be shown as
    // an error. Callers get false for both and cannot tell them apart.
    if (failure && failure->cancelled)
        co_return false;
    if (failure) {
        auto telling = tell(int(AlertStyle::warning),
                            QStringLiteral("Couldn’t ") + verb + QStringLiteral(" “") + name
                                + QStringLiteral("”: ") + failure->description);
        co_await telling;
        co_return false;
    }
    auto telling = tell(int(AlertStyle::informational), done);
    co_await telling;
    co_return true;
}
