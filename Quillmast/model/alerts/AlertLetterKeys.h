#pragma once

#include <QChar>
#include <QList>
#include <QSet>
#include <QStringList>

#include <optional>

struct Alert;

// The one-letter keys of alert buttons: each button gets a distinct letter,
// from the initials of its significant words first, then from any of its
// letters; earlier buttons win every tie. Alerts with a text field get none,
// so typing reaches the field.
class AlertLetterKeys
{
public:
    // Words that never give a button its initial.
    static const QSet<QString>& skippedWords();

    // One letter (lower case ASCII) or none per title, in order.
    static QList<std::optional<QChar>> assignLetters(const QStringList& titles);

    // Gives the alert's buttons and then its check box their letters, or
    // takes every letter away when it has a text field.
    static void attach(Alert& alert);
};
