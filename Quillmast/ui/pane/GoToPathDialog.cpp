/*
 * Builds the path prompt and turns the typed text into a destination. The provider goes straight
 * to the path field, which does the completion; the dialog itself only accepts or rejects. A
 * caller reads destination() after acceptance, while the dialog still exists.
 */
#include "Quillmast/ui/pane/GoToPathDialog.h"

#include "Quillmast/ui/pane/PathAutoCompleteTextField.h"
#include "Quillmast/ui/theme/ThemeFonts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

GoToPathDialog::GoToPathDialog(const QString& currentPath, std::shared_ptr<TessalProvider> provider,
                               QWidget* parent)
    : QDialog(parent)
    , m_field(new PathAutoCompleteTextField(std::move(provider), this))
{
    setWindowTitle(QStringLiteral("Go to Path"));
    auto* title = new QLabel(QStringLiteral("Go to Path"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* info = new QLabel(
        QStringLiteral(
            "Enter a path (Tab to autocomplete), or a server address such as sftp://user@host/folder:"),
        this);

    m_field->setFixedSize(400, 24);
    m_field->setFont(ThemeFonts::monospacedSystemFont(12, QFont::Normal));
    m_field->setText(currentPath);
    // With the current path selected, the first key typed replaces it.
    m_field->selectAll();

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* go = buttons->addButton(QStringLiteral("Go"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // Makes Return in the field press "Go".
    go->setDefault(true);
    // Accepting does not check the entry, so a blank one closes the dialog too and destination()
    // then answers none.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* column = new QVBoxLayout(this);
    column->addWidget(title);
    column->addWidget(info);
    column->addWidget(m_field);
    column->addWidget(buttons);
    m_field->setFocus();
}

std::optional<QString> GoToPathDialog::destination() const
{
    return destination(m_field->text());
}

// Trimming comes before the tilde is expanded, so "  ~/src " is expanded as "~/src", while a text
// of spaces alone gives no destination.
std::optional<QString> GoToPathDialog::destination(const QString& typed)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return PathAutoCompleteTextField::expandingTilde(trimmed);
}
