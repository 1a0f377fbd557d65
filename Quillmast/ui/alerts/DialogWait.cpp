#include "Quillmast/ui/alerts/DialogWait.h"

#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QTimer>

QCoro::Task<> openAndWait(QDialog* dialog, std::function<void(int result)> finished)
{
    // Awaiting the dialog's own finished signal loses it: that signal is
    // queued to the dialog, and a dialog deleted on close is gone before the
    // queued call arrives. The caller is woken through a timer of its own
    // instead, which also puts it in a turn after the dialog's closing.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setInterval(0);
    QObject::connect(dialog, &QDialog::finished, &wake, [&wake, finished = std::move(finished)](int result) {
        finished(result);
        wake.start();
    });
    QObject::connect(dialog, &QObject::destroyed, &wake, [&wake] { wake.start(); });
    auto woken = qCoro(&wake, &QTimer::timeout);
    dialog->open();
    co_await woken;
}
