#pragma once

#include "TessalCore/core/FileItem.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class CommandRegistry;
class DualPaneController;
class ItemTransfer;
class PaneManager;
class TessalProvider;
class UserDefaults;
class UserPrompter;

// Compare Files (F9): picks two files, the first two marked in the active
// pane or else one from each pane, and opens them in the compare tool the
// user chose: the built-in visual diff, Meld, KDiff3, Kompare or a custom
// command. A missing or failing tool offers the built-in diff instead. A
// file of a server pane is first downloaded into a private temporary
// folder; the tools only ever see local paths, and never a local file that
// happens to bear a server file's path. GUI thread only.
class CompareLaunch : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        UserPrompter* prompter = nullptr;
        UserDefaults* defaults = nullptr;
        // Brings server files to this computer.
        ItemTransfer* transfer = nullptr;
        // Opens the built-in visual diff of two local files.
        std::function<void(const QString& left, const QString& right)> showBuiltInDiff;
        // Starts a tool that nobody waits for, on a worker; throws when it
        // cannot start. DetachedLaunch::start when empty.
        std::function<void(const QString& program, const QStringList& arguments)> launch;
        // The folders searched for the tools; PATH when empty.
        QString searchPath;
        // Where the local copies of server files go; the private temp root when empty.
        QString tempFolder;
        QPointer<QObject> window;
    };

    // One file of the pair and the pane it comes from.
    struct Side
    {
        FileItem item;
        std::shared_ptr<TessalProvider> provider;
        PaneManager* pane = nullptr;
    };
    struct Pair
    {
        Side left;
        Side right;
    };

    CompareLaunch(DualPaneController& panes, Services services, QObject* parent = nullptr);

    // compareFiles.
    void registerOn(CommandRegistry& registry);

    QCoro::Task<> compareSelectedFiles();
    // Opens two local files in the chosen tool, left first.
    QCoro::Task<> launchCompare(QString left, QString right);

    // The two files to compare, or why there are none: the text of the
    // "Visual Diff" alert.
    static std::variant<Pair, QString> choosePair(const DualPaneController& panes);

private:
    QCoro::Task<std::optional<QString>> localPathOf(Side side);
    QCoro::Task<> offerBuiltInDiff(QString title, QString text, QString left, QString right);

    DualPaneController& m_panes;
    Services m_services;
};
