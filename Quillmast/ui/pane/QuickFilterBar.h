#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class PaneRowState;
class QLabel;
class QLineEdit;
class QToolButton;
class Theme;

// The bar a pane shows while the user narrows its rows by typing. Every
// keystroke becomes the pane's filter text; the bar only reports how many
// rows remain. Escape and the close button remove the filter, Return keeps
// it and goes back to the list, the arrow keys move the list's cursor, and
// Tab extends the text to the longest beginning the shown names share. The
// bar keeps no filter of its own: the filter is the pane's.
class QuickFilterBar : public QWidget
{
    Q_OBJECT

public:
    explicit QuickFilterBar(QWidget* parent = nullptr);

    // The rows the bar filters, held weakly: once the pane is gone the bar
    // does nothing.
    void setRows(PaneRowState* rows);

    QLineEdit* filterField() const { return m_filterField; }
    QLabel* resultCountLabel() const { return m_resultCountLabel; }
    QToolButton* closeButton() const { return m_closeButton; }

    // Gives the keyboard focus to the field.
    void focus();
    // Empties the field and the pane's filter.
    void clear();
    void applyTheme(const Theme& theme);
    // Closes the filter: clears it and leaves the bar with a reload.
    void closeFilter();
    // Shows how many rows the filter leaves of the whole listing.
    void updateResultCount();

    // The longest beginning of the first string that every other string
    // starts with, compared lower-cased; none for an empty list or an empty
    // first string or when they share no beginning.
    static std::optional<QString> longestCommonPrefix(const QStringList& strings);

Q_SIGNALS:
    // The user is done with the bar: it should hide and the list take the
    // focus again, the list reloaded when asked.
    void leaveRequested(bool reload);
    // An arrow key moved the list's cursor.
    void cursorMoved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textDidChange(const QString& text);
    bool handleKey(int key);
    void completeToCommonPrefix();
    void moveCursor(int delta);

    QPointer<PaneRowState> m_rows;
    QLineEdit* m_filterField;
    QLabel* m_resultCountLabel;
    QToolButton* m_closeButton;
};
