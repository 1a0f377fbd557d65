#pragma once

#include "Quillmast/model/tags/FinderTags.h"
#include "Quillmast/model/tags/TagEditSession.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class TagColorButton;
class TagTokenField;

// The tags editor of some local files: the tags any of them carries as
// tokens in a field that completes known tag names, and a toggle per
// colour tag that shows whether all, some or none of the files carry it.
// Apply (Ctrl+Return) hands the change to the apply function and closes;
// Cancel (Escape) changes nothing. What Apply does is TagEditSession's.
//
// The files' tags are read on a worker once the window is up; until they
// arrive nothing can be edited and Apply does nothing, so no change is ever
// made from tags the window has not seen.
class TagsEditorWindow : public QDialog
{
    Q_OBJECT

public:
    using Apply = std::function<void(const QStringList& paths, FinderTags::Transform transform)>;

    TagsEditorWindow(QStringList paths, Apply apply, QWidget* parent = nullptr);
    // QDialog's destructor hides the window, and the field losing the focus
    // would ask this window, already gone, to refresh.
    ~TagsEditorWindow() override;

    TagTokenField* tokenField() const { return m_tokens; }
    // Red, Orange, Yellow, Green, Blue, Purple, Gray.
    const QList<TagColorButton*>& colorButtons() const { return m_colorButtons; }
    TagColorButton* colorButton(const QString& tagName) const;
    QLabel* titleLabel() const { return m_title; }
    QLabel* hintLabel() const { return m_hint; }
    QPushButton* applyButton() const { return m_applyButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    // The files' tags have been read and the field shows them.
    bool hasReadTags() const { return m_session.has_value(); }

    // The field's tags as Apply would take them.
    QStringList currentTokens() const;
    // What the field offers for the typed text.
    QStringList completions(const QString& typed) const;

    // The typing field takes the focus, its insertion point at the end.
    void focusField();

Q_SIGNALS:
    void tagsRead();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> readTags();
    void buildColorRow(QWidget* row);
    void setEditable(bool editable);
    void refreshToggles();
    void colorToggled(TagColorButton* button);
    void applyPressed();

    QStringList m_paths;
    Apply m_apply;
    std::optional<TagEditSession> m_session;
    QLabel* m_title;
    QList<TagColorButton*> m_colorButtons;
    TagTokenField* m_tokens;
    QLabel* m_hint;
    QPushButton* m_cancelButton;
    QPushButton* m_applyButton;
};
