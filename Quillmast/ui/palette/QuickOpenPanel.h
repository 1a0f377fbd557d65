#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QuickOpenController;
class ThemeManager;

// The Quick Open palette: a search field over the list of entries and the
// selected entry's category. The field keeps the keyboard: the arrows move
// the selection, Return chooses, Escape closes, and so does leaving the
// palette for another window. It shows its controller's state and leaves
// every decision to it; the palette closes with it.
class QuickOpenPanel : public QWidget
{
    Q_OBJECT

public:
    QuickOpenPanel(QuickOpenController& controller, ThemeManager& themes, QWidget* parent = nullptr);

    QuickOpenController& controller() const { return m_controller; }
    QLineEdit* searchField() const { return m_searchField; }
    QListWidget* resultsList() const { return m_results; }
    QLabel* categoryLabel() const { return m_category; }

    // Centred on the parent and raised 100 pixels, or centred on the screen
    // without one; the field takes the focus.
    void showOver(QWidget* parentWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildLayout();
    void applyTheme();
    void reloadRows();
    void showSelection();

    QuickOpenController& m_controller;
    ThemeManager& m_themes;
    QLineEdit* m_searchField;
    QListWidget* m_results;
    QLabel* m_category;
};
