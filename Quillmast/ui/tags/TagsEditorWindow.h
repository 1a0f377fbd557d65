#pragma once

#include "Quillmast/model/tags/FinderTags.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

class QLineEdit;
class QListWidget;
class QPushButton;

// The tags editor of some local files: every standard tag and every tag
// one of the files carries, each with a check box that is checked when all
// files carry it and partly checked when some do, and a field that adds a
// new tag. Apply hands the change to the apply function and closes: a
// checked tag is added where it is missing, an unchecked one removed, a
// partly checked one left as each file has it. Cancel changes nothing.
//
// The files' tags are read on a worker once the window is up; until they
// arrive the list is empty and neither Add nor Apply acts, so no change is
// ever made from tags the window has not seen.
class TagsEditorWindow : public QDialog
{
    Q_OBJECT

public:
    using Apply = std::function<void(const QStringList& paths, FinderTags::Transform transform)>;

    TagsEditorWindow(QStringList paths, Apply apply, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    QLineEdit* newTagField() const { return m_newTag; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* applyButton() const { return m_applyButton; }
    // The files' tags have been read and the list shows them.
    bool hasReadTags() const { return m_hasReadTags; }

    // Adds the field's tag checked, or checks it when listed; clears the
    // field. Does nothing before the tags were read.
    void addNewTag();
    // What Apply does to one file's tags.
    FinderTags::Transform transform() const;

Q_SIGNALS:
    void tagsRead();

private:
    QCoro::Task<> readTags();
    void fill(const QList<QStringList>& tagLists);
    void setEditable(bool editable);
    void addRow(const QString& tag, Qt::CheckState state);
    void applyAndClose();

    QStringList m_paths;
    Apply m_apply;
    QListWidget* m_list;
    QLineEdit* m_newTag;
    QPushButton* m_addButton;
    QPushButton* m_applyButton;
    bool m_hasReadTags = false;
};
