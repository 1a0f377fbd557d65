/*
 * Builds the dialog that asks for consent and optional details before a diagnostic log goes out.
 * It sends nothing itself: accepting the dialog emits sendRequested with the note, the address and
 * the checkbox state, and whoever is connected does the rest. Rejecting it emits no such signal.
 * The small helpers above the constructor make the wrapped texts and the dimmed field captions.
 */
#include "Quillmast/ui/feedback/SendDiagnosticLogDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Plain text is set explicitly, since a label otherwise guesses the format and could read some
// texts as markup.
QLabel* wrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    QLabel* label = wrappedLabel(text, parent);
    QFont small = label->font();
    small.setPointSizeF(11);
    label->setFont(small);
    // A palette role instead of a fixed colour lets the caption follow light and dark themes.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

}  // namespace

SendDiagnosticLogDialog::SendDiagnosticLogDialog(QWidget* parent)
    : QDialog(parent)
    , m_note(new QLineEdit(this))
    , m_email(new QLineEdit(this))
    , m_includeNames(new QCheckBox(QStringLiteral("Include real file and folder names"), this))
{
    setWindowTitle(QStringLiteral("Send Diagnostic Log to Developer"));
    setWindowModality(Qt::WindowModal);
    // The dialog is deleted once closed, so callers must take the input from the signal and not
    // read the fields later.
    setAttribute(Qt::WA_DeleteOnClose);
    QLabel* title = wrappedLabel(QStringLiteral("Send Diagnostic Log to Developer"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    QLabel* informative = wrappedLabel(
        QStringLiteral(
            "This sends a recent activity log (file moves and other operations) to the developer to "
            "help diagnose a problem. Your user name is always redacted, and file and folder names "
            "are replaced with anonymous tokens unless you choose to include them. Nothing is sent "
            "until you click Send.\n\nOptionally add a note about what went wrong and an email so "
            "the developer can reply."),
        this);
    m_note->setPlaceholderText(QStringLiteral("e.g. moving a file to my SMB share fails"));
    m_email->setPlaceholderText(QStringLiteral("you@example.org"));
    QFont small = m_includeNames->font();
    small.setPointSizeF(11);
    m_includeNames->setFont(small);
    m_includeNames->setToolTip(QStringLiteral(
        "Only needed when a problem depends on a specific name (unusual characters, long paths)."));

    auto* fields = new QWidget(this);
    fields->setFixedWidth(320);
    auto* stack = new QVBoxLayout(fields);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    stack->addWidget(fieldLabel(QStringLiteral("What happened? (optional)"), fields));
    // Adding a field to this layout moves it from the dialog to the inner widget as its parent;
    // the member pointers stay valid because that widget is the dialog's child.
    stack->addWidget(m_note);
    stack->addWidget(fieldLabel(QStringLiteral("Your email (optional)"), fields));
    stack->addWidget(m_email);
    stack->addWidget(m_includeNames);

    auto* buttons = new QDialogButtonBox(this);
    // The role, not the label, decides which signal of the button box a click raises, and so
    // whether the dialog accepts or rejects.
    m_send = buttons->addButton(QStringLiteral("Send"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // As the default button it also answers Enter pressed in one of the line edits.
    m_send->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Hooked to the dialog's accepted signal, so the button and a direct accept() take the same
    // path. The fields can still be read here because deletion on close is deferred. A note typed
    // as "  copy fails " goes out as "copy fails".
    connect(this, &QDialog::accepted, this, [this] {
        Q_EMIT sendRequested(m_note->text().trimmed(), m_email->text().trimmed(),
                             m_includeNames->isChecked());
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(informative);
    layout->addWidget(fields);
    layout->addWidget(buttons);
    // Measured in characters so that the wrapped text keeps its line length with larger fonts: at
    // an average width of 7 pixels the minimum is 392.
    setMinimumWidth(fontMetrics().averageCharWidth() * 56);
}
