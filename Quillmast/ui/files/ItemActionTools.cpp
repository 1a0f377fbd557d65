#include "Quillmast/ui/files/ItemActionTools.h"

#include "Quillmast/model/items/TagCommands.h"
#include "Quillmast/ui/tags/TagsEditorWindow.h"

#include <QWidget>

ItemActionTools::ItemActionTools(QPointer<QWidget> window, QObject* parent)
    : QObject(parent)
    , m_window(window)
{
}

void ItemActionTools::showTagsEditor(const QStringList& paths, TagCommands& tags)
{
    if (paths.isEmpty())
        return;
    // One editor at a time: a new Tags… replaces the last one.
    if (m_tagsEditor)
        m_tagsEditor->close();
    QPointer<TagCommands> alive(&tags);
    m_tagsEditor = new TagsEditorWindow(
        paths,
        [alive](const QStringList& chosen, FinderTags::Transform transform) {
            if (alive)
                alive->applyTags(chosen, std::move(transform));
        },
        m_window);
    m_tagsEditor->setAttribute(Qt::WA_DeleteOnClose);
    // A sheet of the window: the panes cannot change under the editor.
    m_tagsEditor->setWindowModality(m_window ? Qt::WindowModal : Qt::NonModal);
    m_tagsEditor->show();
    m_tagsEditor->raise();
    m_tagsEditor->activateWindow();
    m_tagsEditor->focusField();
    // Again once the window manager has settled the new window's focus.
    QMetaObject::invokeMethod(
        m_tagsEditor, [editor = m_tagsEditor] { editor->focusField(); }, Qt::QueuedConnection);
}
