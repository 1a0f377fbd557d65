#pragma once

#include "Quillmast/model/terminal/TerminalSession.h"


#include <QWidget>

class QVBoxLayout;
class TerminalView;
class ThemeManager;

// One session of the terminal panel: the session and its view, inset from
// the panel's edge so the focus border stays off the text. It starts its
// process the first time it is shown and follows the scheme, font and caret
// settings.
class TerminalViewController : public QWidget
{
    Q_OBJECT

public:
    explicit TerminalViewController(TerminalSession::Services services = TerminalSession::Services::standard(),
                                    QWidget* parent = nullptr);

    TerminalSession& session() const { return *m_session; }
    TerminalView* terminalView() const { return m_view; }
    TerminalSessionMode mode() const { return m_session->mode(); }
    bool isRunning() const { return m_session->isRunning(); }

    void focus();
    void applyTheme();
    void applyCursorStyle();
    void updateContentInset();
    double fontSize() const;
    void setFontSize(double size);
    void increaseFontSize();
    void decreaseFontSize();
    void resetFontSize();

protected:
    void showEvent(QShowEvent* event) override;

private:
    UserDefaults& defaults() const { return *m_services.defaults; }

    TerminalSession::Services m_services;
    TerminalSession* m_session;
    TerminalView* m_view;
    QVBoxLayout* m_layout;
};
