#pragma once

#include "Quillmast/model/alerts/UserFacingError.h"
#include "TessalCore/core/FileItem.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class CancellationBox;
class UserPrompter;

// What shows one split or combine run while it works: a small window with
// a bar, "X of Y" and a Cancel that cancels the run's box.
class SplitProgressView
{
public:
    virtual ~SplitProgressView() = default;
    virtual void update(qint64 done, qint64 total) = 0;
};

// Runs splits and combines of local files on the transfer pool, one
// progress view each, and tells the outcome through the prompter: the
// success report, the failure with its reason, nothing after a cancel.
// Several runs may go on at once. GUI thread only.
class SplitCombineManager : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        UserPrompter* prompter = nullptr;
        QPointer<QObject> window;
        // Opens the progress view of a run titled title; it stays up as
        // long as the returned object lives.
        std::function<std::shared_ptr<SplitProgressView>(const QString& title,
                                                         std::shared_ptr<CancellationBox> box)>
            showProgress;
    };

    explicit SplitCombineManager(Services services, QObject* parent = nullptr);

    // The size to offer splitting item by; none after telling the user the
    // file is empty.
    QCoro::Task<std::optional<qint64>> splittableSize(FileItem item);
    // Tells why partSize cannot split a file of fileSize bytes; false then.
    QCoro::Task<bool> acceptPartSize(qint64 partSize, qint64 fileSize);

    // True when the parts and manifest were written.
    QCoro::Task<bool> runSplit(FileItem item, qint64 partSize, qint64 totalBytes);
    // Joins the set whose first part item is; true when the file was written.
    QCoro::Task<bool> combine(FileItem item);

private:
    QCoro::Task<> tell(int style, QString text);
    // Says how a run ended: nothing after a cancel, the failure, or done.
    QCoro::Task<bool> report(std::optional<UserFacingError> failure, QString verb, QString name,
                             QString done);

    Services m_services;
};
