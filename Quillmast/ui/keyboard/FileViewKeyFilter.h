#pragma once

#include <QList>
#include <QObject>

class KeyboardHandler;
class PaneViewController;

// Offers Tab, Shift+Tab and "/" pressed in a pane's file view to the key
// dispatcher before the view sees them. The icon, retro column and column
// browser views take their own keys first and pass Tab on to Qt's focus
// chain, which would move the keyboard into the other pane while the active
// pane stayed where it was; with this filter Tab switches the active pane in
// every view mode, and neither key leaves the pane otherwise. The column
// browser's columns would take "/" into their own type-ahead, so the quick
// filter could not open there. The list is left to the window's key
// dispatch filter, which offers it every key first anyway.
class FileViewKeyFilter : public QObject
{
    Q_OBJECT

public:
    FileViewKeyFilter(KeyboardHandler& handler, QList<const PaneViewController*> panes,
                      QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isInModeView(const QWidget* widget) const;

    KeyboardHandler& m_handler;
    const QList<const PaneViewController*> m_panes;
};
