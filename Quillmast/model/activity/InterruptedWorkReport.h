#pragma once

#include "Quillmast/model/activity/WorkRecord.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

class OperationHistoryManager;
class UserPrompter;
class WorkJournal;
struct Alert;

// What a start tells of work that a process which is gone left unfinished,
// by a crash, a kill or a power cut: for each such record of the journal,
// its private leftovers removed, one failed entry in the operation log and
// one alert.
class InterruptedWorkReport
{
public:
    struct Services
    {
        UserPrompter* prompter = nullptr;
        QPointer<QObject> window;
        WorkJournal* journal = nullptr;
        OperationHistoryManager* history = nullptr;
    };

    static inline const QString interruptedText
        = QStringLiteral("Interrupted: Quillmast stopped while this ran");

    explicit InterruptedWorkReport(Services services);

    // Asks one alert at a time; returns once all are answered.
    QCoro::Task<> tell();

    // tidied: the leftover folder that was removed; empty when none.
    static Alert alertFor(const WorkRecord& record, const QString& tidied, QObject* window = nullptr);

private:
    Services m_services;
};
