#pragma once

#include <qcoro/qcorotask.h>

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

// Chooses a folder on the local disk. Folders are listed through the local
// provider, so every path it hands back is the exact name on disk, bytes
// that are not UTF-8 included (a file dialog decodes names by the locale
// and gives such a name back changed). Keys: Up and Down move, Return or
// Right opens the highlighted folder, Left or Backspace goes to the parent,
// Ctrl+Return chooses the folder shown, Escape cancels. Listings run on the
// I/O pool; open() it, nothing waits in a nested event loop.
class FolderChooser : public QDialog
{
    Q_OBJECT

public:
    FolderChooser(const QString& title, const QString& acceptLabel, const QString& startFolder,
                  QWidget* parent = nullptr);

    // The folder shown, which accepting chooses.
    QString folder() const { return m_folder; }
    // Lists path's folders in place of the shown ones, highlighting the one
    // named highlight if it is among them, else the first.
    void showFolder(const QString& path, const QString& highlight = {});

Q_SIGNALS:
    // On accepting, with the exact path of the folder shown.
    void folderChosen(const QString& path);
    // A listing arrived and is shown (or its failure is).
    void folderShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> list(QString path, QString highlight, int generation);
    void openHighlighted();
    void openParent();
    void choose();

    QLabel* m_location;
    QListWidget* m_folders;
    QLabel* m_failure;
    QPushButton* m_accept;
    QString m_folder;
    // Listings that come back after a newer one started are dropped.
    int m_generation = 0;
};
