#pragma once

#include "TessalCore/archive/ArchiveFormat.h"
#include "TessalCore/core/FileItem.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ArchiveOperations;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
struct WindowContext;

struct CreateArchivePanelServices
{
    // Where the panel asks.
    const WindowContext* context = nullptr;
    // None: the shared archive operations.
    const ArchiveOperations* operations = nullptr;
    // The system's beep, for an empty name or two different passwords.
    std::function<void()> beep;
};

// The create-archive sheet: the name, format, compression level and, for
// 7-Zip, a password typed twice of one new archive of the items in the
// destination folder; a name with a ".." step is refused, and a name
// already taken asks Replace, Keep Both or Cancel before anything is
// written. Create runs the archive service on the I/O pool
// behind an indeterminate progress bar; a failure keeps the sheet open
// with its values. Each row has a fixed place; the password rows show only
// for 7-Zip and the progress rows only while the archive is written, and
// the sheet is 179, 221, 243 or 285 pixels high by which rows show.
// GUI thread only.
class CreateArchivePanel : public QDialog
{
    Q_OBJECT

public:
    struct Level
    {
        QString title;
        std::optional<int> value;
    };
    // The Compression menu, in order.
    static const QList<Level>& levels();

    CreateArchivePanel(QList<FileItem> items, QString destinationPath, CreateArchivePanelServices services,
                       QWidget* parent = nullptr);

    // With the item's name without its last extension for one item, else "archive".
    static QString initialName(const QList<FileItem>& items);

    // Called with (false, none) on Cancel and with (true, path) once the
    // archive is written, even after a Cancel while it was being written.
    std::function<void(bool success, std::optional<QString> archivePath)> onComplete;

    void createAction();
    void cancelAction();
    // The format at the Format menu's position; any other position is ZIP.
    ArchiveFormat selectedFormat() const;
    bool passwordRowsVisible() const { return m_passwordRowsVisible; }
    bool progressRowsVisible() const { return m_progressRowsVisible; }

    QLineEdit* nameField() const { return m_nameField; }
    QComboBox* formatPopup() const { return m_formatPopup; }
    QComboBox* levelPopup() const { return m_levelPopup; }
    QLineEdit* passwordField() const { return m_passwordField; }
    QLineEdit* verifyField() const { return m_verifyField; }
    QProgressBar* progressIndicator() const { return m_progressIndicator; }
    QLabel* progressLabel() const { return m_progressLabel; }
    QPushButton* createButton() const { return m_createButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

    void reject() override;

private:
    // A control at its place with every row shown: x and y from the bottom left.
    struct Placed
    {
        QWidget* view;
        QRect fullFrame;
    };

    QLabel* label(const QString& text, const QRect& frame, QList<Placed>& group);
    template <typename Control> Control* place(Control* control, const QRect& frame, QList<Placed>& group);
    void updateOptionsForFormat();
    void setPasswordRowsVisible(bool visible);
    void relayout();
    void setInputsEnabled(bool enabled);
    void finishSheet();
    // Settles where the archive goes (refusing a name that leaves the
    // folder, asking about one taken), then runs the job.
    QCoro::Task<> startJob(QString name, ArchiveFormat format, std::optional<int> level, QString password);
    void showProgressRows(bool visible);
    // After a failure or a name not taken: the sheet as it was before Create.
    void reopenInputs();
    QCoro::Task<> runJob(QString path, ArchiveFormat format, std::optional<int> level, QString password);
    QCoro::Task<> jobFailed(QString reason);
    QCoro::Task<> tellPasswordsDiffer();

    const QList<FileItem> m_items;
    const QString m_destinationPath;
    CreateArchivePanelServices m_services;
    QLineEdit* m_nameField = nullptr;
    QComboBox* m_formatPopup = nullptr;
    QComboBox* m_levelPopup = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_passwordField = nullptr;
    QLabel* m_verifyLabel = nullptr;
    QLineEdit* m_verifyField = nullptr;
    QProgressBar* m_progressIndicator = nullptr;
    QLabel* m_progressLabel = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_createButton = nullptr;
    QList<Placed> m_topControls;
    QList<Placed> m_passwordControls;
    QList<Placed> m_fixedControls;
    bool m_passwordRowsVisible = true;
    bool m_progressRowsVisible = false;
    bool m_running = false;
    bool m_closed = false;
};
