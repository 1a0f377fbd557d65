#pragma once

#include <QFrame>
#include <QStringList>

#include <functional>

class QCompleter;
class QLineEdit;
class QStringListModel;

// A field of tag tokens: each finished tag shows as a token, and the text
// being typed follows them. A comma or a line break (typed, pasted or
// Return) finishes a token, so no tag name ever holds one; Backspace in
// the empty text, or a token's × button, removes a token.
class TagTokenField : public QFrame
{
    Q_OBJECT

public:
    // The names to offer for the text being typed.
    using Completions = std::function<QStringList(const QString& typed)>;

    explicit TagTokenField(QWidget* parent = nullptr);
    // The typing field, losing the focus as it goes, finishes no editing.
    ~TagTokenField() override;

    void setTokens(const QStringList& tokens);
    // The finished tokens, then the text being typed when there is any.
    QStringList items() const;
    void setCompletions(Completions completions);
    void setPlaceholderText(const QString& text);

    QLineEdit* editor() const { return m_editor; }
    QCompleter* completer() const { return m_completer; }

    // The typing field takes the focus with its insertion point at the end.
    void focusAtEnd();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // The tokens or the typed text changed.
    void itemsChanged();
    void editingEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onTextChanged(const QString& text);
    void finishTyped();
    void addToken(const QString& text);
    void removeToken(qsizetype index);
    void rebuildChips();
    void fitRows();
    void updateCompletions();
    // Places the chips and the typing field in rows; returns the height used.
    int layoutRows(int width, bool apply) const;

    QStringList m_tokens;
    QList<QWidget*> m_chips;
    QLineEdit* m_editor;
    QCompleter* m_completer;
    QStringListModel* m_completionModel;
    Completions m_completions;
};
