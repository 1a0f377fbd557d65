#pragma once

#include "TessalCore/core/PluginFileSystemAbility.h"
#include "TessalCore/core/ProviderBase.h"

#include <chrono>
#include <memory>

class ScriptGuard;
struct OpaqueJSValue;

// A file system a plug-in serves through its script handlers ("ls", "read",
// "stat", "exists"), read-only: every change is refused with permission
// denied before any script runs. Operations block their (non-GUI) thread
// while the handler runs on the GUI thread through the plug-in's guard;
// each waits at most answerBound for a promise to settle and stops waiting
// when the thread's transfer is cancelled. The first settlement counts.
// Entries whose name could name another place (empty, ".", "..", holding
// "/" or a control character) are dropped, so a copy lands where it should.
class JSPluginProvider final : public ProviderBase, public PluginFileSystemAbility
{
public:
    static inline const QString kProviderID = QStringLiteral("jsplugin");
    static constexpr std::chrono::seconds defaultAnswerBound{30};
    static constexpr double maximumEntries = 1000000;

    // On the GUI thread, with the handlers object of the plug-in's context.
    JSPluginProvider(QString scheme, QString name, QString pluginId, std::shared_ptr<ScriptGuard> context,
                     const OpaqueJSValue* handlers);
    ~JSPluginProvider() override;

    QString scheme() const override { return QStringLiteral("plugin"); }
    const QString& providerScheme() const { return m_providerScheme; }
    QString pluginId() const override { return m_pluginId; }
    ProviderTraits traits() const override;
    // Tests shorten the wait for a silent plug-in.
    void setAnswerBound(std::chrono::milliseconds bound) { m_answerBound = bound; }

    void connect() override { }
    void disconnect() override { }
    AsyncStream<FileItem> ls(const QString& path, bool includeHidden) override;
    void mkdir(const QString& path, bool recursive) override;
    void cp(const QString& source, const QString& destination, bool overwrite, const ProgressCallback& progress) override;
    void mv(const QString& source, const QString& destination, bool overwrite, const ProgressCallback& progress) override;
    void rm(const QString& path, bool recursive) override;
    QByteArray read(const QString& path) override;
    void write(const QString& path, const QByteArray& data, bool overwrite) override;
    FileItem stat(const QString& path) override;
    bool exists(const QString& path) override;
    Existence existence(const QString& path) override;
    AsyncStream<FileItem> search(const QString& query, const QString& in, const SearchOptions& options) override;
    AsyncStream<FileSystemEvent> watch(const QString& path) override;
    void unwatch(const QString&) override { }

    // What the GUI thread keeps of the plug-in: its context and handlers.
    struct Core;

private:

    const QString m_providerScheme;
    const QString m_pluginId;
    std::shared_ptr<Core> m_core;
    std::chrono::milliseconds m_answerBound = defaultAnswerBound;
};
