#pragma once

#include "Quillmast/model/viewer/FileViewerMode.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>

class PagedFile;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QuickLookView;
class UserPrompter;
class ViewerRowView;
class ViewerRows;

// The one file viewer window: a local file as text in one of eight
// encodings, coloured by its extension, as a hex dump, or as a preview, with
// Ctrl+F search. The file is read page by page through a bounded cache, off
// the GUI thread, and only the rows in view are drawn, so a log of several
// GiB opens at once. Escape closes the window; the window, its encoding and
// its mode stay for the next file.
class FileViewerWindow : public QWidget
{
    Q_OBJECT

public:
    // Files up to this many bytes open without a question, and their text
    // is decoded and coloured whole.
    static constexpr qint64 largeFileSize = 10'000'000;

    explicit FileViewerWindow(UserPrompter& prompter, QWidget* parent = nullptr);
    ~FileViewerWindow() override;

    QCoro::Task<> openFile(QString path);
    // Brings the window forward, centred on the screen, with the text view
    // (or the preview) focused.
    void present();

    // Who asks the Large File question and tells failures: the window of
    // the latest request.
    void setPrompter(UserPrompter& prompter) { m_prompter = &prompter; }

    const QString& filePath() const { return m_filePath; }
    FileViewerMode mode() const { return m_mode; }
    int encoding() const { return m_encoding; }
    QString statusText() const;
    ViewerRowView& rowView() const { return *m_rowView; }
    QuickLookView& previewView() const { return *m_preview; }
    QComboBox& encodingPopup() const { return *m_encodings; }
    QLineEdit& searchField() const { return *m_search; }
    std::shared_ptr<PagedFile> file() const { return m_file; }

    void selectMode(FileViewerMode mode);
    void selectEncoding(int index);
    void performSearch();

Q_SIGNALS:
    // What a mode or a file change asked for is shown (tests wait for it).
    void displayed();
    // A search ended, with a hit or without.
    void searchDone(bool found);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout();
    void modeChanged(int index);
    void encodingChanged(int index);
    void display();
    QCoro::Task<> displayText(quint64 generation);
    void displayHex();
    void displayPreview();
    void showRows(std::shared_ptr<ViewerRows> rows);
    void clearFile();
    void cancelWork();
    void setStatus();
    void showReadFailure(const QString& message);
    QCoro::Task<> search(std::shared_ptr<ViewerRows> rows, QString needle,
                         std::shared_ptr<std::atomic_bool> cancel);

    UserPrompter* m_prompter;
    QButtonGroup* m_modes;
    QComboBox* m_encodings;
    QLineEdit* m_search;
    QStackedWidget* m_content;
    ViewerRowView* m_rowView;
    QuickLookView* m_preview;
    QLabel* m_status;

    QString m_filePath;
    std::shared_ptr<PagedFile> m_file;
    QByteArray m_head;
    FileViewerMode m_mode = FileViewerMode::text;
    int m_encoding = 0;
    // Bumped by each file, mode and encoding, so late work is dropped.
    quint64 m_generation = 0;
    std::shared_ptr<std::atomic_bool> m_cancel;
};
