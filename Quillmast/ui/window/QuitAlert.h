#pragma once

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/window/QuitCheck.h"

class UserPrompter;

// The quit question as a warning alert: the first button, which Return
// presses, keeps the operations running; the second quits and stops them.
Alert quitAlert(const QuitQuestion& question, QObject* parentWindow);

// Asks the quit question through prompter over parentWindow; closing the
// alert without a choice keeps the operations running.
QCoro::Task<QuitAnswer> askQuitQuestion(UserPrompter& prompter, QPointer<QObject> parentWindow,
                                        QuitQuestion question);
