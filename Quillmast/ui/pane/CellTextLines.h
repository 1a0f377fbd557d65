#pragma once

#include <QFont>
#include <QHash>
#include <QString>

#include <memory>

class QPainter;
class QRectF;
class QTextLayout;
class QTextLine;

// The cell texts of one pass over a pane's rows, each drawn in the painter's
// font and pen, placed and elided as QFontMetricsF::elidedText followed by
// QPainter::drawText(rect, alignment | AlignVCenter | TextSingleLine) place
// them, pixel for pixel. Those two calls lay a text out twice, and a screen
// of rows draws hundreds of cells, many of them the same date, size or kind:
// here a text is laid out once for the pass, and a text to elide is elided
// once and its shorter form laid out once. Texts the painter would rewrite
// (line breaks, tabs, length variants), texts ending in white space and
// right-to-left painters are elided the same and laid out by the painter.
// A list's painter has the automatic direction.
class CellTextLines
{
public:
    // horizontal: AlignLeft or AlignHCenter.
    void draw(QPainter& painter, const QRectF& rect, const QString& text, Qt::Alignment horizontal,
              Qt::TextElideMode elide);

private:
    // The painter's direction decides a paragraph's direction as it does for
    // the painter's text call: from the text itself when automatic.
    const QTextLayout& laidOut(const QString& text, const QFont& font, Qt::LayoutDirection direction);
    const QString& elided(const QString& text, const QFont& font, Qt::TextElideMode elide, qreal width);
    static void drawLine(QPainter& painter, const QRectF& rect, const QTextLine& line,
                         Qt::Alignment horizontal);

    struct Key
    {
        QString text;
        QFont font;
        Qt::LayoutDirection direction;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed)
    {
        return qHashMulti(seed, key.text, key.font, key.direction);
    }

    struct ElidedKey
    {
        QString text;
        QFont font;
        Qt::TextElideMode elide;
        qreal width;
        bool operator==(const ElidedKey&) const = default;
    };
    friend size_t qHash(const ElidedKey& key, size_t seed)
    {
        return qHashMulti(seed, key.text, key.font, int(key.elide), key.width);
    }

    QHash<Key, std::shared_ptr<const QTextLayout>> m_laid;
    // Null where a text was not elided yet: an elided text can be empty.
    QHash<ElidedKey, QString> m_elided;
};
