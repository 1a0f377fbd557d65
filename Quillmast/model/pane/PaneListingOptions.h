#pragma once

#include "Quillmast/model/pane/PaneRecords.h"

#include <QObject>
#include <QString>

#include <utility>

// How a pane lists its folder (hidden files, the flat view and its depth)
// and what type-ahead has gathered. Each setter answers whether the value
// changed and announces it only then; the follow-ups are the pane's.
// GUI thread only.
class PaneListingOptions : public QObject
{
    Q_OBJECT

public:
    explicit PaneListingOptions(bool showHiddenFiles);

    bool showHiddenFiles() const { return m_showHiddenFiles; }
    bool setShowHiddenFiles(bool show);
    FlatViewMode flatViewMode() const { return m_flatViewMode; }
    bool setFlatViewMode(FlatViewMode mode);
    int flatViewMaxDepth() const { return m_flatViewMaxDepth; }
    bool setFlatViewMaxDepth(int depth);

    const QString& quickSearchBuffer() const { return m_quickSearchBuffer; }
    void setQuickSearchBuffer(const QString& buffer);
    // Bumped to cancel the pending clearing of the type-ahead buffer.
    quint64 quickSearchToken() const { return m_quickSearchToken; }
    quint64 bumpQuickSearchToken() { return ++m_quickSearchToken; }
    // Whether a clearing of the buffer is pending; answers the previous value.
    bool exchangeHasQuickSearchTask(bool has) { return std::exchange(m_hasQuickSearchTask, has); }

Q_SIGNALS:
    void showHiddenFilesChanged();
    void flatViewModeChanged();
    void flatViewMaxDepthChanged();
    void quickSearchBufferChanged();

private:
    bool m_showHiddenFiles = false;
    FlatViewMode m_flatViewMode = FlatViewMode::off;
    int m_flatViewMaxDepth = 0;
    QString m_quickSearchBuffer;
    quint64 m_quickSearchToken = 0;
    bool m_hasQuickSearchTask = false;
};
