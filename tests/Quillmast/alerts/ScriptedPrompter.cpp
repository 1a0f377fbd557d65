/*
 * Plays back the answers a test has queued. Alerts and folder questions draw on separate queues,
 * each first in, first out, so the script does not fix the order between the two kinds. A request
 * is recorded before its answer is looked up, and a mismatch is a non-fatal failure, so the code
 * that asked still gets an answer and can run to its end.
 */
#include "tests/Quillmast/alerts/ScriptedPrompter.h"

#include <gtest/gtest.h>

namespace test {

ScriptedPrompter::~ScriptedPrompter()
{
    EXPECT_TRUE(m_answers.isEmpty()) << m_answers.size() << " scripted alert answer(s) were never asked for";
    EXPECT_TRUE(m_folders.isEmpty()) << m_folders.size() << " scripted folder answer(s) were never asked for";
}

ScriptedPrompter& ScriptedPrompter::expect(const QString& title, const AlertAnswer& answer)
{
    m_answers.enqueue({title, answer});
    return *this;
}

ScriptedPrompter& ScriptedPrompter::expectFolder(const std::optional<QString>& path)
{
    m_folders.enqueue(path);
    return *this;
}

QCoro::Task<AlertAnswer> ScriptedPrompter::ask(Alert alert)
{
    m_asked.append(alert);
    if (onAsk)
        onAsk(alert);
    // Looked at only after onAsk has run, so the callback may still add the answer for this very
    // alert.
    if (m_answers.isEmpty()) {
        ADD_FAILURE() << "Unexpected alert: \"" << alert.title.toStdString() << "\"";
        co_return AlertAnswer::dismissed();
    }
    // The step is used up even when its title does not match, so the destructor does not report it
    // a second time.
    const Step step = m_answers.dequeue();
    if (!step.title.isEmpty() && step.title != alert.title) {
        ADD_FAILURE() << "Expected the alert \"" << step.title.toStdString() << "\", asked \""
                      << alert.title.toStdString() << "\"";
        co_return AlertAnswer::dismissed();
    }
    co_return step.answer;
}

QCoro::Task<std::optional<QString>> ScriptedPrompter::chooseFolder(FolderRequest request)
{
    m_folderRequests.append(request);
    if (m_folders.isEmpty()) {
        ADD_FAILURE() << "Unexpected folder question: \"" << request.title.toStdString() << "\"";
        co_return std::nullopt;
    }
    co_return m_folders.dequeue();
}

}  // namespace test
