#pragma once

#include "Quillmast/model/alerts/FileOperationType.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>

struct Alert;
class DropstackManager;
class DualPaneController;
class ItemTransfer;
class UserPrompter;

// Copies or moves the drop stack's paths into one local folder, one item
// after the other, through the transfer engine. An item that is gone, whose
// name the folder already holds, or that would go into itself fails on its
// own with one alert; the others go on. At the end the panes concerned are
// refreshed and the paths taken leave the stack, failed ones included;
// items added meanwhile stay. No progress window, conflict question or
// undo. GUI thread only.
class DropstackTransfer : public QObject
{
    Q_OBJECT

public:
    DropstackTransfer(DualPaneController& panes, DropstackManager& stack, ItemTransfer& transfer,
                      UserPrompter& prompter, QPointer<QObject> window, QObject* parent = nullptr);

    // copy or move; paths are absolute local paths, destination a local folder.
    QCoro::Task<> run(FileOperationType operation, QStringList paths, QString destination);

    // "Copy Failed" / "Failed to copy name: reason" with OK.
    static Alert failureAlert(FileOperationType operation, const QString& name,
                              const std::exception_ptr& error);

private:
    QCoro::Task<> refreshPanes(FileOperationType operation, QString destination);

    DualPaneController& m_panes;
    DropstackManager& m_stack;
    ItemTransfer& m_transfer;
    UserPrompter& m_prompter;
    QPointer<QObject> m_window;
};
