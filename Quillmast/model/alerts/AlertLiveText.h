#pragma once

#include <QObject>
#include <QString>

// The informative text of an alert that may change while the alert is up,
// as a size measured meanwhile replaces "calculating…". The asker keeps it
// weakly and writes; the dialog that shows the alert follows it. GUI thread only.
class AlertLiveText : public QObject
{
    Q_OBJECT

public:
    explicit AlertLiveText(const QString& text)
        : m_text(text)
    {
    }

    QString text() const { return m_text; }
    void setText(const QString& text);

Q_SIGNALS:
    void textChanged(const QString& text);

private:
    QString m_text;
};
