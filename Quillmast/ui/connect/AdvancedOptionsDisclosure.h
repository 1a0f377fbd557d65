#pragma once

#include <QObject>

class QLabel;
class QToolButton;
class QWidget;

// "Advanced Options" behind a disclosure triangle: a block of a dialog
// that is folded away at first. Opening it grows the dialog's window by the
// block's height and closing it shrinks the window again; the window's top
// edge stays where it is. Qt resizes at once, so nothing is animated.
class AdvancedOptionsDisclosure : public QObject
{
    Q_OBJECT

public:
    // window: the fixed-size dialog the block lives in; height: what it
    // grows by; indent: the triangle's distance from the column's edge.
    AdvancedOptionsDisclosure(QWidget& window, int height, int indent);

    // The triangle with its caption, and the block below it.
    QWidget* header() const { return m_header; }
    QWidget* container() const { return m_container; }
    QToolButton* disclosureButton() const { return m_button; }
    QLabel* caption() const { return m_caption; }

    bool isExpanded() const { return m_expanded; }
    int height() const { return m_height; }
    // Opens or closes the block and resizes the window; nothing when it
    // already is so.
    void setExpanded(bool expanded);

Q_SIGNALS:
    void toggled(bool expanded);

private:
    QWidget& m_window;
    int m_height;
    bool m_expanded = false;
    QWidget* m_header;
    QToolButton* m_button;
    QLabel* m_caption;
    QWidget* m_container;
};
