#include "Quillmast/model/items/BatchCommands.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/activity/OperationHistoryManager.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "Quillmast/model/transfer/TransferQueue.h"
#include "Quillmast/model/transfer/TransferSettings.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "tests/Quillmast/batch/RecordingProgress.h"
#include "tests/Quillmast/batch/ScriptedTransfer.h"
#include "tests/Quillmast/menu/MenuFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cstdio>
#include <random>

namespace batchPropertyTest {

namespace {

using test::ScriptedTransfer;

QCoro::Task<> noWait(std::chrono::milliseconds)
{
    co_return;
}

// The contents of every file below folder, whatever its name.
QList<QByteArray> contentsBelow(const QString& folder)
{
    QList<QByteArray> found;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        QFile file(walk.next());
        if (file.open(QIODevice::ReadOnly))
            found.append(file.readAll());
    }
    return found;
}

void write(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// Answers every question with a button drawn from the sequence's random
// source, and writes down what it was asked and what it answered.
class RandomPrompter : public UserPrompter
{
public:
    RandomPrompter(std::mt19937& random, QStringList& log)
        : m_random(random)
        , m_log(log)
    {
    }

    QCoro::Task<AlertAnswer> ask(Alert alert) override
    {
        const QStringList buttons = alert.buttonTitles();
        int index = 0;
        // A confirmation mostly lets the batch run, so that it has something to do.
        const bool confirmation = alert.title.endsWith(QLatin1Char('?'));
        if (!buttons.isEmpty() && !(confirmation && draw(5) != 0))
            index = draw(int(buttons.size()));
        const bool toAll = draw(3) == 0;
        m_log.append(
            QStringLiteral("    asked \"%1\": %2%3")
                .arg(alert.title, buttons.value(index), toAll ? QStringLiteral(" (to all)") : QString()));
        co_return AlertAnswer::button(index, toAll);
    }
    QCoro::Task<std::optional<QString>> chooseFolder(FolderRequest) override { co_return std::nullopt; }

private:
    int draw(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }

    std::mt19937& m_random;
    QStringList& m_log;
};

// Random sequences of copies and moves between "src" and "dest" (either
// way, some under a new name), answered at random, with failures injected
// into the items' transfers, and undo and redo between them. After every
// step each file content there was at the start is still somewhere: in
// either folder or in the Trash. Nothing here deletes for good, so nothing
// may be lost. Each seed is one sequence on a fresh home, its own test.
class BatchPropertyTest : public test::MenuFixture, public ::testing::WithParamInterface<unsigned>
{
protected:
    static constexpr int stepsPerSequence = 12;

    BatchPropertyTest()
        : m_window(makeWindow())
    {
        m_defaults.set(TransferSettings::autoRetryKey, true);
        m_defaults.set(TransferSettings::maxRetriesKey, 1);
    }

    QString src() const { return m_home.path() + QStringLiteral("/src"); }
    QString dest() const { return m_home.path() + QStringLiteral("/dest"); }
    QString trash() const { return m_home.path() + QStringLiteral("/.local/share/Trash"); }

    int draw(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }
    bool chance(int percent) { return draw(100) < percent; }

    // Both folders afresh: the same small set of names on each side, files
    // and folders at random (a name may be a file on one side and a folder
    // on the other), every file with content of its own.
    void makeTree()
    {
        for (const QString& root : {src(), dest()}) {
            QDir().mkpath(root);
            for (const char* name : {"a.txt", "b.txt", "c", "d"}) {
                if (!chance(65))
                    continue;
                const QString path = root + QLatin1Char('/') + QLatin1String(name);
                if (QLatin1String(name).endsWith(QLatin1String(".txt")) || chance(20)) {
                    write(path, nextContent());
                    continue;
                }
                QDir().mkpath(path);
                for (const char* inner : {"x.txt", "y.txt", "e/z.txt"})
                    if (chance(60))
                        write(path + QLatin1Char('/') + QLatin1String(inner), nextContent());
            }
        }
    }
    QByteArray nextContent() { return "content " + QByteArray::number(++m_contents); }

    QList<QByteArray> everything() const
    {
        return contentsBelow(src()) + contentsBelow(dest())
            + contentsBelow(trash() + QStringLiteral("/files"));
    }

    // The contents there were at the start that are nowhere now.
    QList<QByteArray> lost(const QList<QByteArray>& start) const
    {
        const QList<QByteArray> now = everything();
        QList<QByteArray> missing;
        for (const QByteArray& content : start)
            if (!now.contains(content))
                missing.append(content);
        return missing;
    }

    void step(int number)
    {
        const int kind = draw(10);
        if (kind < 2) {
            const bool undo = kind == 0;
            m_steps.append(QStringLiteral("%1: %2").arg(number).arg(undo ? "undo" : "redo"));
            QCoro::waitFor(undo ? m_undo.undo() : m_undo.redo());
            return;
        }
        transfer(number, kind < 6);
    }

    // A copy or move of some of one side's items into the other side.
    void transfer(int number, bool copy)
    {
        const bool fromSrc = chance(60);
        QCoro::waitFor(m_window->leftPaneManager().navigate(src()));
        QCoro::waitFor(m_window->rightPaneManager().navigate(dest()));
        m_window->setActivePaneSide(fromSrc ? PaneSide::left : PaneSide::right);
        QList<FileItem> items;
        QStringList names;
        for (const FileItem& item : m_window->activePaneManager().filteredItems())
            if (!item.isParentDirectoryEntry() && chance(50)) {
                items.append(item);
                names.append(item.name());
            }
        if (items.isEmpty())
            return m_steps.append(QStringLiteral("%1: nothing selected").arg(number));
        BatchRequest request{items, std::nullopt, {}, chance(50), nullptr};
        QString line
            = QStringLiteral("%1: %2 %3 [%4]")
                  .arg(number)
                  .arg(copy ? "copy" : "move", fromSrc ? "src->dest" : "dest->src", names.join(", "));
        if (items.size() == 1 && chance(25)) {
            const QString newName = QStringLiteral("renamed %1").arg(number);
            request.newNames.insert(items.first().path(), newName);
            line += " as \"" + newName + '"';
        }
        line += injectFault(fromSrc ? src() : dest(), names, copy);
        m_steps.append(line);
        QCoro::waitFor(copy ? m_commands.copySelectedToOtherPane(request)
                            : m_commands.moveSelectedToOtherPane(request));
        m_transfer.steps.clear();
    }

    // Queues a failure for the next attempt at one of the names that may be
    // transferred (a selected item or a file or folder inside one).
    QString injectFault(const QString& root, const QStringList& selected, bool copy)
    {
        if (chance(40))
            return {};
        QStringList candidates = selected;
        for (const QString& name : selected) {
            QDirIterator walk(root + QLatin1Char('/') + name, QDir::AllEntries | QDir::NoDotAndDotDot,
                              QDirIterator::Subdirectories);
            while (walk.hasNext()) {
                walk.next();
                candidates.append(walk.fileName());
            }
        }
        const QString name = candidates.at(draw(int(candidates.size())));
        std::deque<ScriptedTransfer::Step>& queued = m_transfer.steps[name];
        switch (draw(5)) {
        case 0:
            queued.push_back(test::failWith(TessalError::timeout()));
            return " fault: " + name + " times out";
        case 1:
            queued.push_back(test::failWith(TessalError::quotaExceeded()));
            return " fault: " + name + " finds the disk full";
        case 2:
            // Written in part, then the disk is full.
            queued.push_back([](const ItemTransferRequest& request) {
                QFile part(request.destPath);
                if (part.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                    part.write("part");
                throw TessalError::quotaExceeded();
            });
            return " fault: " + name + " written in part";
        case 3:
            queued.push_back([this](const ItemTransferRequest& request) {
                QFile part(request.destPath);
                if (part.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                    part.write("part");
                m_progress.pressCancel();
                throw TessalError::operationCancelled();
            });
            return " fault: cancelled while writing " + name;
        default:
            // The item arrives whole (when nothing is in its way), then the
            // report of it fails on the way back.
            queued.push_back([copy](const ItemTransferRequest& request) {
                const QString from = request.item.path();
                if (copy)
                    QFile::copy(from, request.destPath);
                else
                    std::rename(PathCodec::encode(from).constData(),
                                PathCodec::encode(request.destPath).constData());
                throw TessalError::timeout();
            });
            return " fault: " + name + " arrives, then its report fails";
        }
    }

    void runSequence(unsigned seed)
    {
        m_random.seed(seed);
        makeTree();
        const QList<QByteArray> start = everything();
        for (int number = 1; number <= stepsPerSequence; ++number) {
            step(number);
            const QList<QByteArray> missing = lost(start);
            if (!missing.isEmpty()) {
                ADD_FAILURE() << "seed " << seed << " lost "
                              << QByteArrayList(missing).join(", ").toStdString() << " after:\n"
                              << m_steps.join('\n').toStdString();
                return;
            }
        }
    }

    std::mt19937 m_random;
    QStringList m_steps;
    int m_contents = 0;
    RandomPrompter m_prompter{m_random, m_steps};
    test::RecordingProgress m_progress;
    OperationHistoryManager m_history{m_dir("history.json"), m_clock};
    ActivityManager m_activities{m_clock, &m_history, nullptr};
    FolderSizeCache m_sizes{m_center, m_clock, m_activities};
    TransferQueue m_queue{m_defaults};
    FileOperationUndoManager m_undo{m_clock};
    DiagnosticLog m_diagnostics{m_dir("diagnostic.log"), &m_defaults, m_clock};
    ScriptedTransfer m_transfer{m_defaults, m_diagnostics};
    std::unique_ptr<DualPaneController> m_window;
    BatchCommands m_commands{*m_window,
                             {&m_prompter, &m_progress, &m_defaults, &m_sizes, &m_activities, &m_queue,
                              &m_undo, &m_diagnostics, &m_transfer, nullptr, &noWait, nullptr}};
};

TEST_P(BatchPropertyTest, noFileContentIsLostThroughCopiesMovesAnswersFailuresUndoAndRedo)
{
    runSequence(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Seeds, BatchPropertyTest, ::testing::Range(1u, 41u),
                         [](const auto& info) { return "seed" + std::to_string(info.param); });

}  // namespace

}  // namespace batchPropertyTest
