#pragma once

#include <QObject>

// Ctrl+W closes the window of a running modal dialog or alert, as if it
// were dismissed; without one the key goes on untouched. Installed on the
// application, so it sees the key before any window does.
class ModalWindowCloser : public QObject
{
    Q_OBJECT

public:
    explicit ModalWindowCloser(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
