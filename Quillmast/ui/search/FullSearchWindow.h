#pragma once

#include "Quillmast/model/search/ExtendedSearchOptions.h"
#include "Quillmast/model/search/SavedSearch.h"
#include "Quillmast/model/search/SearchMode.h"
#include "TessalCore/core/FileItem.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QKeySequence;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;
class SearchEngine;
class SearchHistory;
class SearchResultActions;
class TessalProvider;
class UserDefaults;

// "Search Files": searches one folder and everything below it, local or
// behind a remote pane's provider, on an engine of its own, and shows the
// engine's hits as they stand every 100 ms while the window is shown. A
// hit goes back to the main window through onResultSelected, all of them
// to the other pane through onSendResultsToPane; either closes the window.
class FullSearchWindow : public QWidget
{
    Q_OBJECT

public:
    using ResultSelected = std::function<void(const QString& path)>;
    // What the other pane gets: the hits, and where they are acted on, the
    // provider searched (null for this computer) at the folder searched.
    struct SentResults
    {
        QList<FileItem> items;
        std::shared_ptr<TessalProvider> provider;
        QString folder;
    };
    using SendResults = std::function<void(const SentResults& sent)>;
    // An entry of an archive of this computer: the archive's path and the
    // entry's path inside it ("/src/main.c").
    using ArchiveEntrySelected = std::function<void(const QString& archivePath, const QString& entryPath)>;
    // The name for a saved search, prefilled with the query; none when cancelled.
    using AskName = std::function<std::optional<QString>(QWidget* parent, const QString& prefill)>;

    FullSearchWindow(QString searchPath, std::shared_ptr<TessalProvider> provider,
                     ResultSelected onResultSelected, SendResults onSendResultsToPane, UserDefaults& defaults,
                     QWidget* parent = nullptr);
    ~FullSearchWindow() override;

    SearchEngine& searchEngine() const { return *m_engine; }
    const QString& searchPath() const { return m_searchPath; }
    void updateSearchPath(const QString& path);
    void applySavedSearch(const SavedSearch& search);
    void setAskName(AskName askName) { m_askName = std::move(askName); }
    SearchResultActions& resultActions() const { return *m_actions; }
    // Hits then name a server's paths, not files of this computer.
    bool searchesServer() const { return m_provider != nullptr; }
    // Hands path to the main window, when it listens, and closes.
    void takeBack(const QString& path);
    // Where an archive's entry goes; without it the pane is taken to the
    // archive file itself.
    void setOnArchiveEntrySelected(ArchiveEntrySelected onSelected)
    {
        m_onArchiveEntrySelected = std::move(onSelected);
    }
    // Hands an entry of the archive at archivePath to the main window and closes.
    void takeBackFromArchive(const QString& archivePath, const QString& entryPath);
    // The server searched; null for this computer.
    const std::shared_ptr<TessalProvider>& searchProvider() const { return m_provider; }

    void doSearch();
    void doSelectResult();
    void doSaveSearch();
    // An entry of an archive on this computer goes as its archive file, once.
    QCoro::Task<> sendAllResultsToPane();
    // Reads the engine into the window; the following timer calls it.
    void updateUI();

    // Comma-separated extensions, trimmed, lower case, empty pieces dropped;
    // none for a blank field.
    static std::optional<QStringList> fileTypes(const QString& field);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildControls();
    void buildLayout();
    void fillRow(int row);
    ExtendedSearchOptions options() const;
    SearchMode selectedMode() const;
    void toggleAndSearch(QCheckBox* box);
    void addToggleKey(const QKeySequence& keys, QCheckBox* box);
    void send(QList<FileItem> items);
    bool eventFilter(QObject* watched, QEvent* event) override;

    const QString m_initialPath;
    QString m_searchPath;
    const std::shared_ptr<TessalProvider> m_provider;
    const ResultSelected m_onResultSelected;
    const SendResults m_onSendResultsToPane;
    ArchiveEntrySelected m_onArchiveEntrySelected;
    AskName m_askName;
    SearchEngine* m_engine;
    SearchHistory* m_history;
    QTimer* m_following;
    SearchResultActions* m_actions = nullptr;

    QLineEdit* m_searchField = nullptr;
    QComboBox* m_modeControl = nullptr;
    QCheckBox* m_contentSearch = nullptr;
    QCheckBox* m_caseSensitive = nullptr;
    QCheckBox* m_regex = nullptr;
    QCheckBox* m_searchArchives = nullptr;
    QCheckBox* m_archiveContent = nullptr;
    QLineEdit* m_fileTypeField = nullptr;
    QLabel* m_pathLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_searchButton = nullptr;
    QTableWidget* m_results = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_errorLabel = nullptr;
    QList<QKeySequence> m_toggleKeys;

public:
    // For tests: the controls by role.
    QLineEdit* searchField() const { return m_searchField; }
    QComboBox* modeControl() const { return m_modeControl; }
    QCheckBox* contentSearchBox() const { return m_contentSearch; }
    QCheckBox* caseSensitiveBox() const { return m_caseSensitive; }
    QCheckBox* regexBox() const { return m_regex; }
    QCheckBox* searchArchivesBox() const { return m_searchArchives; }
    QCheckBox* archiveContentBox() const { return m_archiveContent; }
    QLineEdit* fileTypeField() const { return m_fileTypeField; }
    QTableWidget* resultsTable() const { return m_results; }
    QLabel* statusLabel() const { return m_statusLabel; }
    // The line under the status that names why the last search failed.
    QLabel* errorLabel() const { return m_errorLabel; }
    QPushButton* searchButton() const { return m_searchButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
};
