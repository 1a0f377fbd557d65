#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class GoToPathDialog;
class PaneLocation;
class PaneNavigation;
class QWidget;

// Asks for a path to go to in a pane, as a sheet of the pane's window, and
// takes the pane there: what was typed goes to the server address handler
// first, which may take it as an address of its own.
class GoToPathSheet : public QObject
{
    Q_OBJECT

public:
    GoToPathSheet(const PaneLocation& location, PaneNavigation& navigation, QObject* parent = nullptr);

    // Opens the dialog over window; nothing while it is open already.
    void open(QWidget* window);
    // The dialog while it is open.
    GoToPathDialog* dialog() const;
    // Answers whether it took the text (a server address).
    void setServerAddressHandler(std::function<bool(const QString&)> handler)
    {
        m_serverAddressHandler = std::move(handler);
    }

private:
    void finished(int result);

    const PaneLocation& m_location;
    PaneNavigation& m_navigation;
    QPointer<GoToPathDialog> m_dialog;
    std::function<bool(const QString&)> m_serverAddressHandler;
};
