/*
 * Opens the path dialog for a pane and acts on its answer when it closes. The location and
 * navigation are kept as references, so both must outlive the sheet.
 */
#include "Quillmast/ui/pane/GoToPathSheet.h"

#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneNavigation.h"
#include "Quillmast/ui/pane/GoToPathDialog.h"
#include "Quillmast/ui/pane/PathAutoCompleteTextField.h"

GoToPathSheet::GoToPathSheet(const PaneLocation& location, PaneNavigation& navigation, QObject* parent)
    : QObject(parent)
    , m_location(location)
    , m_navigation(navigation)
{
}

void GoToPathSheet::open(QWidget* window)
{
    // The dialog deletes itself on closing, and the QPointer then turns null, which lets the next
    // call open a new one.
    if (m_dialog)
        return;
    m_dialog = new GoToPathDialog(m_location.currentPath(), m_location.provider(), window);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setWindowModality(Qt::WindowModal);
    connect(m_dialog, &QDialog::finished, this, &GoToPathSheet::finished);
    m_dialog->open();
}

GoToPathDialog* GoToPathSheet::dialog() const
{
    return m_dialog;
}

void GoToPathSheet::finished(int result)
{
    if (result != QDialog::Accepted || !m_dialog)
        return;
    // The handler sees the text as typed, untrimmed; if it takes it, the pane does not navigate.
    if (m_serverAddressHandler && m_serverAddressHandler(m_dialog->pathField()->text()))
        return;
    // goTo also leaves an archive or a plug-in's file system for an absolute path.
    if (const std::optional<QString> destination = m_dialog->destination())
        m_navigation.goTo(*destination);
}
