/*
 * Hooks textChanged of the line edits found below a widget and writes a text that holds line
 * breaks back without them.
 */
#include "Quillmast/ui/connect/SingleLineTextFields.h"

#include <QLineEdit>
#include <QRegularExpression>

namespace SingleLineTextFields {

namespace {

// Line feed, vertical tab, form feed, carriage return, next line, and the
// Unicode line and paragraph separators.
const QRegularExpression& lineBreaks()
{
    static const QRegularExpression breaks(QStringLiteral("[\\n\\x{0B}\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
    return breaks;
}

void keepOnOneLine(QLineEdit* field)
{
    QObject::connect(field, &QLineEdit::textChanged, field, [field](const QString& text) {
        if (!text.contains(lineBreaks()))
            return;
        const int cursor = field->cursorPosition();
        // With the cursor at 4 in "ab", a line feed and "cd", one break lies before it, so it goes
        // back to 3, still between c and d.
        const int removedBefore = text.left(cursor).count(lineBreaks());
        QString single = text;
        single.remove(lineBreaks());
        // Emits textChanged again, but the nested call finds no break and returns; it also moves
        // the cursor to the end, hence the next line.
        field->setText(single);
        field->setCursorPosition(cursor - removedBefore);
    });
}

}  // namespace

void apply(QWidget* root)
{
    for (QLineEdit* field : root->findChildren<QLineEdit*>()) {
        if (!field->isReadOnly())
            keepOnOneLine(field);
    }
}

}  // namespace SingleLineTextFields
