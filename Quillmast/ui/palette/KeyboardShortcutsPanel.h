#pragma once

#include "Quillmast/model/palette/ShortcutSheet.h"

#include <QWidget>

// The "Keyboard Shortcuts" cheat sheet: its sections in two columns, taken
// alternately, the first to the left. Escape and F1 close it. It shows the
// sections it was made with; the next opening is built anew.
class KeyboardShortcutsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit KeyboardShortcutsPanel(const QList<ShortcutSheet::Section>& sections, QWidget* parent = nullptr);

    const QList<ShortcutSheet::Section>& sections() const { return m_sections; }

    // Centred on the screen, in front.
    void showCentred();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildColumn(int first);

    const QList<ShortcutSheet::Section> m_sections;
};
