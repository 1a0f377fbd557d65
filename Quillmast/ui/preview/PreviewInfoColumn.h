#pragma once

#include <QScrollArea>
#include <QStringList>

class QVBoxLayout;

// The preview's information view: a vertically scrolling column of section
// titles (upper-cased) and label/value rows whose values wrap at the
// column's width.
class PreviewInfoColumn : public QScrollArea
{
    Q_OBJECT

public:
    explicit PreviewInfoColumn(QWidget* parent = nullptr);

    // Insets of the column inside the scroll area: 16 and 12 by default.
    void setInsets(int horizontal, int vertical);
    void addSection(const QString& title);
    void addRow(const QString& label, const QString& value);

    // What the column shows, one entry each: "TITLE" for a section,
    // "label\tvalue" for a row.
    const QStringList& entries() const { return m_entries; }

private:
    QVBoxLayout* m_column;
    QStringList m_entries;
};
