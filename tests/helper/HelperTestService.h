#pragma once

#include "helper/lib/HelperAuthoriser.h"
#include "helper/lib/HelperCallerCheck.h"
#include "helper/lib/HelperService.h"

#include "tests/support/TempDir.h"

#include <QList>
#include <QMutex>

#include <memory>
#include <thread>

namespace test {

// Admits every caller, or refuses all with a reason.
class StandInCallerCheck : public HelperCallerCheck
{
public:
    QString refusal(const HelperPeer&) const override { return m_refusal; }
    QString m_refusal;
};

// Answers every question with one verdict and keeps the questions.
class StandInAuthoriser : public HelperAuthoriser
{
public:
    HelperVerdict authorise(const HelperAuthorisationRequest& request, int) override
    {
        QMutexLocker lock(&m_mutex);
        m_asked.append(request);
        return m_verdict;
    }
    QList<HelperAuthorisationRequest> asked()
    {
        QMutexLocker lock(&m_mutex);
        return m_asked;
    }
    HelperVerdict m_verdict = HelperVerdict::allowed;

private:
    QMutex m_mutex;
    QList<HelperAuthorisationRequest> m_asked;
};

// The helper's service on a socket in a temp folder, run on a thread of
// the test process.
class HelperTestService
{
public:
    HelperTestService(std::shared_ptr<const HelperCallerCheck> check,
                      std::shared_ptr<HelperAuthoriser> authoriser)
        : m_socketPath(m_folder(QStringLiteral("helper.sock")))
        , m_service(HelperService::listenAt(m_socketPath), std::move(check), std::move(authoriser))
        , m_thread([this] { m_service.run(); })
    {
    }
    ~HelperTestService()
    {
        m_service.stop();
        m_thread.join();
    }

    QString socketPath() const { return m_socketPath; }

private:
    TempDir m_folder;
    QString m_socketPath;
    HelperService m_service;
    std::thread m_thread;
};

}  // namespace test
