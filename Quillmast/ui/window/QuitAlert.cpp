#include "Quillmast/ui/window/QuitAlert.h"

#include "Quillmast/ui/feedback/DialogWait.h"

#include <QMessageBox>
#include <QPushButton>

QCoro::Task<QuitAnswer> askQuitQuestion(QWidget* parent, QuitQuestion question)
{
    auto* box
        = new QMessageBox(QMessageBox::Warning, QString(), question.message, QMessageBox::NoButton, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(question.informativeText);
    QPushButton* keep = box->addButton(question.buttons.value(0), QMessageBox::RejectRole);
    QPushButton* stop = box->addButton(question.buttons.value(1), QMessageBox::AcceptRole);
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    box->setWindowModality(Qt::ApplicationModal);
    // Read when it finishes: the box and its buttons are deleted soon after.
    bool stopChosen = false;
    auto waiting
        = openAndWait(box, [box, stop, &stopChosen](int) { stopChosen = box->clickedButton() == stop; });
    co_await waiting;
    co_return stopChosen ? QuitAnswer::quitAndStop : QuitAnswer::keepRunning;
}
