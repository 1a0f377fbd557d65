#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QPushButton;
class QLabel;
class UserPrompter;

// What a plug-in's "quill.ui.showReport" and "showTable" hand over: a
// read-only text or a table in a free-standing tool window that copies its
// content, saves it as a text or CSV file, and closes with Escape. Every
// call opens a new window, kept until the user closes it, whatever becomes
// of the plug-in. GUI thread only.
class PluginResultWindow : public QWidget
{
public:
    static PluginResultWindow* showReport(const QString& title, const QString& text);
    // summary: the given text, even empty; when none, the row count.
    static PluginResultWindow* showTable(const QString& title, const QStringList& columns,
                                         const QList<QStringList>& rows, const std::optional<QString>& summary);
    // The windows on screen, oldest first.
    static const QList<PluginResultWindow*>& open();

    // What Copy puts on the clipboard and Save writes.
    QString exportText() const;
    QString summary() const;
    QPushButton* saveButton() const { return m_saveButton; }

    void copyAll();
    // Asks where to save, in a dialog over this window.
    void save();
    // Writes the export to path, atomically; a failure is shown in an alert.
    void saveTo(const QString& path);
    // Where the failure alert is asked; the application's prompter when none is set.
    static void setPrompter(UserPrompter* prompter);

private:
    PluginResultWindow(const QString& title, QStringList columns, QList<QStringList> rows, QString text);
    void present(QWidget* content, const QString& summary, const QString& saveTitle, const QString& saveType);
    QWidget* makeTable();
    QWidget* makeReport();

    QStringList m_columns;
    QList<QStringList> m_rows;
    QString m_text;
    QString m_saveType;
    QLabel* m_summary = nullptr;
    QPushButton* m_saveButton = nullptr;
};
