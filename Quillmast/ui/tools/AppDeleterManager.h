#pragma once

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/appremover/AppDeleterSession.h"
#include "Quillmast/model/commands/WindowPart.h"
#include "Quillmast/model/tools/ToolEntryPoints.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

class AppDeleterPanel;
class QWidget;

// Opens the application remover of a main window: for Tools > Delete
// Application... the first selected application, for the context menu's
// row and for Move to Trash of applications only all of them. Keeps the
// most recently opened window. GUI thread only.
class AppDeleterManager : public QObject, public WindowPart
{
    Q_OBJECT

public:
    // services.window is ignored: each remover window is its alerts' parent.
    AppDeleterManager(AppDeleterServices services, QWidget* window, QObject* parent = nullptr);

    // The opener of deleteSelectedApp, which a move to the Trash of
    // applications only is handed over to.
    void addOpenersTo(ToolEntryPoints& entries) override;

    // An empty list does nothing.
    void showDeleter(const QStringList& appPaths, std::function<void()> onComplete);
    QCoro::Task<> open(ToolRequest request, ToolReporter report);

    AppDeleterPanel* panelController() const;

    static Alert noApplicationAlert();

private:
    AppDeleterServices m_services;
    UserPrompter& m_prompter;
    QPointer<QWidget> m_window;
    QPointer<AppDeleterPanel> m_panel;
};
