#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

class QDialog;

// Opens dialog with open() and resumes the caller once it has finished or
// was destroyed unfinished (its window closed under it), always in an
// event-loop turn after the dialog's own: the caller may open the next
// dialog at once, and no nested event loop runs meanwhile. finished runs
// with the result while the dialog still exists, so it can read what the
// user chose; it does not run for a dialog destroyed unfinished.
QCoro::Task<> openAndWait(QDialog* dialog, std::function<void(int result)> finished);
