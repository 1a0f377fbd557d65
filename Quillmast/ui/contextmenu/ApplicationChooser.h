#pragma once

#include "Quillmast/model/platform/DesktopApplications.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// "Other..." of Open With: every application of the desktop, by name, with
// a field that narrows the list. The list is read off the GUI thread after
// the dialog opens. Shown with open(); accepted with a chosen application.
class ApplicationChooser : public QDialog
{
    Q_OBJECT

public:
    // fileName is the file to open, as the message names it.
    explicit ApplicationChooser(const QString& fileName, QWidget* parent = nullptr);
    // With its own title and message; offerProgram adds "Program..." that
    // picks an executable file instead.
    ApplicationChooser(const QString& title, const QString& message, bool offerProgram, QWidget* parent = nullptr);

    static QString message(const QString& fileName);

    // The application chosen; none before a choice.
    std::optional<DesktopApplication> chosen() const;
    // The executable file picked with "Program..."; none otherwise.
    std::optional<QString> chosenProgram() const { return m_program; }
    QListWidget* list() const { return m_list; }

Q_SIGNALS:
    void applicationsListed();

private:
    void build(const QString& title, const QString& message, bool offerProgram);
    void chooseProgram();
    QCoro::Task<> load();
    void narrow(const QString& text);

    QLineEdit* m_filter;
    QListWidget* m_list;
    QPushButton* m_open;
    QList<DesktopApplication> m_applications;
    std::optional<QString> m_program;
};
