#pragma once

#include <QLabel>

// A connection dialog's status line: one line, centred, that never asks
// for more width than its dialog already has. A text wider than the line
// shows its beginning with an ellipsis; text() stays the whole line. The
// busy indicator rides 8 px to the left of the text as it is drawn.
class StatusLineLabel : public QLabel
{
    Q_OBJECT

public:
    explicit StatusLineLabel(QWidget* parent = nullptr);

    void setIndicator(QWidget* indicator);
    // The text, with the indicator moved beside where it now starts.
    void setLine(const QString& text);
    // After the indicator was shown or hidden.
    void placeIndicator();
    // Whether the line shows less than its text.
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString shownText() const;
    int reserved() const;

    QWidget* m_indicator = nullptr;
};
