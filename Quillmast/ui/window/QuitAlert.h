#pragma once

#include "Quillmast/model/window/QuitCheck.h"

class QWidget;

// Asks the quit question in a warning alert over parent; closing the alert
// without a choice keeps the operations running.
QCoro::Task<QuitAnswer> askQuitQuestion(QWidget* parent, QuitQuestion question);
