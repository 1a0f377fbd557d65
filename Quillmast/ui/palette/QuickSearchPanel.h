#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QuickSearchController;

// The Quick Search panel: a filter field, the "Case sensitive" and "Search
// subfolders" boxes, the results by name and a status line. Return or a
// double click chooses the selected result, Escape closes. A thin view of
// its controller; the panel closes with it.
class QuickSearchPanel : public QWidget
{
    Q_OBJECT

public:
    // The hint line, naming the key that opens Full Search now; none when unbound.
    static QString hintText(const QString& fullSearchKey);

    QuickSearchPanel(QuickSearchController& controller, const QString& fullSearchKey,
                     QWidget* parent = nullptr);

    QuickSearchController& controller() const { return m_controller; }
    QLineEdit* searchField() const { return m_searchField; }
    QCheckBox* caseSensitiveBox() const { return m_caseSensitive; }
    QCheckBox* subfoldersBox() const { return m_subfolders; }
    QListWidget* resultsList() const { return m_results; }
    QLabel* statusLabel() const { return m_status; }

    // Centred on the screen; the field takes the focus.
    void showCentred();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout(const QString& fullSearchKey);
    void reloadRows(bool selectFirst);
    void chooseCurrent();

    QuickSearchController& m_controller;
    QLineEdit* m_searchField;
    QCheckBox* m_caseSensitive;
    QCheckBox* m_subfolders;
    QListWidget* m_results;
    QLabel* m_status;
};
