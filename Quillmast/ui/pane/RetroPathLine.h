#pragma once

#include <QWidget>

class QLabel;

// The text-mode themes' pane header: the pane's path as one line in a box,
// cut from the left so that its end always shows, highlighted while the
// pane is active. A click anywhere on the box, its padding included,
// reports clicked().
class RetroPathLine : public QWidget
{
    Q_OBJECT

public:
    explicit RetroPathLine(QWidget* parent = nullptr);

    // What the line shows of path in a header that wide, with letterWidth
    // the width of "W" in its font: the last characters that fit the room
    // left of 56 pixels, never fewer than 8, with no marker; the whole path
    // when there is no room at all.
    static QString fittedText(const QString& path, double headerWidth, double letterWidth);

    // Fits path into a header that wide, in the label's font.
    void showPath(const QString& path, int headerWidth);
    QString shownText() const;
    void setColors(const QColor& box, const QColor& text);
    QColor boxColor() const { return m_box; }
    QColor textColor() const;
    QLabel* label() const { return m_label; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* m_label;
    QColor m_box = Qt::transparent;
};
