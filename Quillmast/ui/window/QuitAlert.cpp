#include "Quillmast/ui/window/QuitAlert.h"

#include <QCoro/QCoroSignal>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

QCoro::Task<QuitAnswer> askQuitQuestion(QWidget* parent, QuitQuestion question)
{
    QPointer<QMessageBox> box
        = new QMessageBox(QMessageBox::Warning, QString(), question.message, QMessageBox::NoButton, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(question.informativeText);
    QPushButton* keep = box->addButton(question.buttons.value(0), QMessageBox::RejectRole);
    QPushButton* stop = box->addButton(question.buttons.value(1), QMessageBox::AcceptRole);
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    box->setWindowModality(Qt::ApplicationModal);
    QPointer<QAbstractButton> chosen;
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [&chosen](QAbstractButton* button) { chosen = button; });
    box->open();
    auto finished = qCoro(box.data(), &QMessageBox::finished);
    co_await finished;
    co_return chosen&& chosen == stop ? QuitAnswer::quitAndStop : QuitAnswer::keepRunning;
}
