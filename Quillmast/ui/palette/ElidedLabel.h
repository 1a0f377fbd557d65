#pragma once

#include <QLabel>

// A one-line label that gives way first: when narrower than its text it
// shows the beginning with an ellipsis, and the whole text as its tool tip.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QString text, QWidget* parent = nullptr);

    const QString& fullText() const { return m_fullText; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString m_fullText;
};
