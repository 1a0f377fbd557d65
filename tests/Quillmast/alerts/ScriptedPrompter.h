#pragma once

#include "Quillmast/model/alerts/UserPrompter.h"

#include <QList>
#include <QQueue>

#include <functional>

#include <optional>

namespace test {

// A UserPrompter that answers from a script: each expected alert gets the
// next scripted answer, and every alert asked is kept for the test to read.
// An alert beyond the script, or one whose title differs from the one
// scripted, fails the test (and is answered as dismissed); answers left
// unused when it goes fail it too.
class ScriptedPrompter : public UserPrompter
{
public:
    ScriptedPrompter() = default;
    ~ScriptedPrompter() override;

    // The next alert is to be titled title (any title when empty) and gets answer.
    ScriptedPrompter& expect(const QString& title, const AlertAnswer& answer);
    // The next folder question gets path, or a cancel when none.
    ScriptedPrompter& expectFolder(const std::optional<QString>& path);

    QCoro::Task<AlertAnswer> ask(Alert alert) override;
    QCoro::Task<std::optional<QString>> chooseFolder(FolderRequest request) override;

    const QList<Alert>& asked() const { return m_asked; }
    // Runs as each alert is asked, while it is up, before its answer.
    std::function<void(const Alert&)> onAsk;
    const QList<FolderRequest>& folderRequests() const { return m_folderRequests; }
    // Every scripted answer was used.
    bool isDone() const { return m_answers.isEmpty() && m_folders.isEmpty(); }

private:
    struct Step
    {
        QString title;
        AlertAnswer answer;
    };

    QQueue<Step> m_answers;
    QQueue<std::optional<QString>> m_folders;
    QList<Alert> m_asked;
    QList<FolderRequest> m_folderRequests;
};

}  // namespace test
