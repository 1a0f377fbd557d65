#pragma once

#include <QColor>
#include <QPointer>
#include <QPushButton>

class QColorDialog;

// A button that shows a colour and, when pressed, opens the colour dialog on
// it. Every colour the user picks there, while browsing too, becomes the
// well's colour and is announced with colorChanged; setColor only shows one.
class ColorWell : public QPushButton
{
    Q_OBJECT

public:
    explicit ColorWell(const QColor& color = Qt::black, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // What a pick in the dialog does: shows the colour and announces it.
    void chooseColor(const QColor& color);

Q_SIGNALS:
    void colorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openDialog();

    QColor m_color;
    QPointer<QColorDialog> m_dialog;
};
