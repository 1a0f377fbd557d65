/*
 * Stores a new text and signals it, unless it is unchanged.
 */
#include "Quillmast/model/alerts/AlertLiveText.h"

void AlertLiveText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged(m_text);
}
