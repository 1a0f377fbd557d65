#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class TagCommands;
class TagsEditorWindow;
class QWidget;

// The widgets of a main window's item actions: the tags editor, one at a
// time, over the window, writing through the window's tag commands.
class ItemActionTools : public QObject
{
    Q_OBJECT

public:
    explicit ItemActionTools(QPointer<QWidget> window, QObject* parent = nullptr);

    void showTagsEditor(const QStringList& paths, TagCommands& tags);

private:
    QPointer<QWidget> m_window;
    QPointer<TagsEditorWindow> m_tagsEditor;
};
