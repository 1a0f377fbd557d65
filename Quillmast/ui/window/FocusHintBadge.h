#pragma once

#include <QWidget>

class QLabel;

// A rounded badge centred on an area of the window, naming the key that
// brings the keyboard there ("Tab") and what it does ("Switch Pane").
class FocusHintBadge : public QWidget
{
    Q_OBJECT

public:
    FocusHintBadge(const QString& shortcut, const QString& caption, QWidget* target);

    QString shortcut() const;
    QString caption() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void centre();

    QLabel* m_shortcut;
    QLabel* m_caption;
};
