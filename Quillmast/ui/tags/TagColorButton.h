#pragma once

#include "Quillmast/model/tags/TagEditSession.h"

#include <QAbstractButton>
#include <QColor>

// A colour tag's round toggle in the tags editor: the tag's colour with a
// white check mark when on, a white minus when mixed, plain when off. The
// editor sets the state; a click only reports itself.
class TagColorButton : public QAbstractButton
{
    Q_OBJECT

public:
    TagColorButton(const QString& tagName, const QColor& color, QWidget* parent = nullptr);

    const QString& tagName() const { return m_tagName; }
    TagEditSession::Toggle triState() const { return m_triState; }
    void setTriState(TagEditSession::Toggle state);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QString m_tagName;
    const QColor m_dotColor;
    TagEditSession::Toggle m_triState = TagEditSession::Toggle::off;
};
