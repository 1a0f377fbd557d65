#pragma once

#include "Quillmast/ui/palette/QuickSearchResultsModel.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QuickSearchController;

// The Quick Search panel: a filter field, the "Case sensitive" and "Search
// subfolders" boxes, the results by name and a status line. Return or a
// double click chooses the selected result, Escape closes. A thin view of
// its controller; the panel closes with it. Keys typed into its window
// before the window manager has made it the active window reach the field.
class QuickSearchPanel : public QWidget
{
    Q_OBJECT

public:
    // The hint line, naming the key that opens Full Search now; none when unbound.
    static QString hintText(const QString& fullSearchKey);

    // icons gives a result row its icon; the list's icons when empty.
    QuickSearchPanel(QuickSearchController& controller, const QString& fullSearchKey,
                     QWidget* parent = nullptr, QuickSearchResultsModel::IconSource icons = {});

    QuickSearchController& controller() const { return m_controller; }
    QLineEdit* searchField() const { return m_searchField; }
    QCheckBox* caseSensitiveBox() const { return m_caseSensitive; }
    QCheckBox* subfoldersBox() const { return m_subfolders; }
    QListView* resultsList() const { return m_results; }
    QLabel* statusLabel() const { return m_status; }

    // Centred on the screen; the field takes the focus, and the keys typed
    // in the window below until the panel is active.
    void showCentred();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout(const QString& fullSearchKey);
    void reloadRows(bool selectFirst);
    void chooseCurrent();
    bool forwardEarlyKey(QObject* watched, QEvent* event);

    QuickSearchController& m_controller;
    QLineEdit* m_searchField;
    QCheckBox* m_caseSensitive;
    QCheckBox* m_subfolders;
    QListView* m_results;
    QuickSearchResultsModel* m_rows;
    QLabel* m_status;
    // The window whose keys go to the field until the panel is active.
    QPointer<QWidget> m_opener;
};
