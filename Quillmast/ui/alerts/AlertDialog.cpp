/*
 * Builds a dialog from an Alert and records how the user answered it. The constructor creates only
 * the widgets the alert asks for, so buttonClicked and showDetails test for those that may be
 * absent. A click on an answer button, or a bare letter key that keyPressEvent maps to one, ends
 * in buttonClicked. That method gathers the button index, check box, text and pop-up choice into
 * m_answer and then closes the dialog.
 */
#include "Quillmast/ui/alerts/AlertDialog.h"

#include "Quillmast/model/alerts/AlertLiveText.h"
#include "Quillmast/model/alerts/FileOperationConfirmationDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace alertDialog {

namespace {

QStyle::StandardPixmap iconOf(AlertStyle style)
{
    switch (style) {
    case AlertStyle::informational: return QStyle::SP_MessageBoxInformation;
    case AlertStyle::warning: return QStyle::SP_MessageBoxWarning;
    case AlertStyle::critical: return QStyle::SP_MessageBoxCritical;
    }
    // Reached only by a value outside the enumerators.
    return QStyle::SP_MessageBoxWarning;
}

// An informational alert that can be cancelled asks something: the icon
// theme's question mark, not its light bulb.
QIcon iconFor(const Alert& alert, const QWidget& dialog)
{
    const QStyle& style = *dialog.style();
    // The button is recognised by its exact title "Cancel". The style's own question icon is the
    // fallback for a theme that lacks one.
    if (alert.style == AlertStyle::informational && alert.buttonTitles().contains(QStringLiteral("Cancel")))
        return QIcon::fromTheme(QStringLiteral("dialog-question"),
                                style.standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, &dialog));
    return style.standardIcon(iconOf(alert.style), nullptr, &dialog);
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // QLabel would otherwise guess the format and could render a file name containing tags as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

}  // namespace alertDialog

AlertDialog::AlertDialog(const Alert& alert, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(alert.title);
    // Wrapped labels would let the layout squeeze the dialog until its title bar elides the question.
    setMinimumWidth(fontMetrics().averageCharWidth() * 56);
    auto* texts = new QVBoxLayout;
    QLabel* title = alertDialog::plainLabel(alert.title, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    texts->addWidget(title);
    // Live text takes precedence over the fixed informative text, and its label follows each
    // change while the dialog is open.
    if (alert.liveText) {
        QLabel* informative = alertDialog::plainLabel(alert.liveText->text(), this);
        connect(alert.liveText.get(), &AlertLiveText::textChanged, informative, &QLabel::setText);
        texts->addWidget(informative);
    } else if (!alert.informativeText.isEmpty()) {
        texts->addWidget(alertDialog::plainLabel(alert.informativeText, this));
    }
    if (!alert.detailedText.isEmpty()) {
        m_details = new QPlainTextEdit(alert.detailedText, this);
        m_details->setReadOnly(true);
        m_details->setMinimumHeight(fontMetrics().lineSpacing() * 8);
        // The details start hidden, and showDetails reveals them. Whether m_details exists also
        // decides below if there is a Details button.
        m_details->hide();
        texts->addWidget(m_details);
    }
    // A drop-down or a non-empty history calls for an editable combo box. The placeholder, secret
    // and base name options are read only for the plain field below.
    if (alert.textField && (alert.textField->dropDown || !alert.textField->history.isEmpty())) {
        auto* choices = new QComboBox(this);
        choices->setEditable(true);
        // Otherwise pressing Enter in the field would add the typed text to the list.
        choices->setInsertPolicy(QComboBox::NoInsert);
        choices->addItems(alert.textField->history);
        // Set after the items, because adding the first item to an empty combo box selects it and
        // would replace the text.
        choices->setEditText(alert.textField->initialText);
        if (alert.textField->width)
            choices->setFixedWidth(*alert.textField->width);
        else
            choices->setMinimumWidth(300);
        // Pointing at the combo box's inner line edit lets buttonClicked read the text the same
        // way for both kinds of field.
        m_nameField = choices->lineEdit();
        texts->addWidget(choices);
    } else if (alert.textField) {
        m_nameField = new QLineEdit(alert.textField->initialText, this);
        m_nameField->setMinimumWidth(300);
        m_nameField->setPlaceholderText(alert.textField->placeholder);
        if (alert.textField->secret)
            m_nameField->setEchoMode(QLineEdit::Password);
        if (alert.textField->selectBaseName)
            m_nameField->installEventFilter(this);
        texts->addWidget(m_nameField);
    }
    if (alert.popUp) {
        m_popUp = new QComboBox(this);
        m_popUp->addItems(alert.popUp->titles);
        m_popUp->setCurrentIndex(alert.popUp->selected);
        m_popUp->setFixedWidth(280);
        texts->addWidget(m_popUp);
    }
    if (alert.checkBox) {
        m_checkBox = new QCheckBox(mnemonicTitle(alert.checkBox->title, alert.checkBox->letter), this);
        m_checkBox->setChecked(alert.checkBox->checked);
        addLetter(alert.checkBox->letter, m_checkBox);
        texts->addWidget(m_checkBox);
    }

    auto* icon = new QLabel(this);
    const int extent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(alertDialog::iconFor(alert, *this).pixmap(extent, extent));
    icon->setAlignment(Qt::AlignTop);
    auto* body = new QHBoxLayout;
    body->addWidget(icon);
    body->addLayout(texts, 1);

    auto* row = new QHBoxLayout;
    if (m_details) {
        m_detailsButton = new QPushButton(QStringLiteral("Details..."), this);
        m_detailsButton->setAutoDefault(false);
        connect(m_detailsButton, &QPushButton::clicked, this, &AlertDialog::showDetails);
        row->addWidget(m_detailsButton);
    }
    row->addStretch();
    for (int i = 0; i < alert.buttons.size(); ++i) {
        const AlertButton& spec = alert.buttons.at(i);
        auto* button = new QPushButton(mnemonicTitle(spec.title, spec.letter), this);
        button->setToolTip(spec.toolTip);
        // Push buttons in a dialog are auto-default, so a focused one would take Enter away from
        // the alert's chosen default.
        button->setAutoDefault(false);
        button->setDefault(alert.defaultButton == i);
        // The index is captured by value, as it is the button's identity in the answer and in the
        // result code.
        connect(button, &QPushButton::clicked, this, [this, i] { buttonClicked(i); });
        addLetter(spec.letter, button);
        m_buttons.append(button);
        row->addWidget(button);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(row);
    if (m_nameField)
        m_nameField->setFocus();
}

// Marks the first character matching the letter with "&" and doubles each literal "&", which Qt
// would otherwise read as a mnemonic. "Cut & Copy" with the letter c becomes "&Cut && Copy". A
// letter that does not occur in the title leaves it unmarked.
QString AlertDialog::mnemonicTitle(const QString& title, const std::optional<QChar>& letter)
{
    QString marked;
    bool placed = !letter.has_value();
    for (const QChar c : title) {
        if (!placed && c.toLower() == *letter) {
            marked.append(QLatin1Char('&'));
            placed = true;
        }
        marked.append(c);
        if (c == QLatin1Char('&'))
            marked.append(QLatin1Char('&'));
    }
    return marked;
}

void AlertDialog::addLetter(const std::optional<QChar>& letter, QAbstractButton* button)
{
    // Letters are stored as given but looked up in lower case by keyPressEvent, so they have to be
    // lower case here.
    if (letter)
        m_letters.insert(*letter, button);
}

void AlertDialog::buttonClicked(int index)
{
    // The answer is complete before done is called, since done closes the dialog and whoever waits
    // for that may read it at once. Without a check box the answer says unchecked, and without a
    // field its text is empty.
    m_answer = AlertAnswer::button(index, m_checkBox && m_checkBox->isChecked(),
                                   m_nameField ? m_nameField->text() : QString());
    if (m_popUp)
        m_answer.popUpIndex = m_popUp->currentIndex();
    done(Alert::firstButtonResponse + index);
}

void AlertDialog::keyPressEvent(QKeyEvent* event)
{
    const auto chords = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // Shift is allowed, as the key's text is lower-cased for the lookup. A focused text field
    // handles typed letters itself, so they do not reach this point.
    if (!(event->modifiers() & chords) && !event->text().isEmpty()) {
        QAbstractButton* button = m_letters.value(event->text().at(0).toLower());
        if (button && button->isEnabled()) {
            button->click();
            return;
        }
    }
    // Unmapped keys and letters of disabled buttons go on to QDialog, which handles Enter and
    // Escape.
    QDialog::keyPressEvent(event);
}

bool AlertDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Taking the focus selects the whole text, so the base name is selected
    // after that, once: a later return to the field keeps what the user chose.
    if (watched == m_nameField && event->type() == QEvent::FocusIn && !m_baseNameSelected) {
        m_baseNameSelected = true;
        // A zero timer runs once the event loop is reached again, after the field has finished
        // handling its focus event.
        QTimer::singleShot(0, this, &AlertDialog::selectBaseName);
    }
    return QDialog::eventFilter(watched, event);
}

void AlertDialog::selectBaseName()
{
    const QString name = m_nameField->text();
    const QString extension = FileOperationConfirmationDialog::extensionOf(name);
    // The extra 1 is the dot: "report.txt" with the extension "txt" gives 10 - 3 - 1 = 6, which
    // selects "report". Without an extension the selection stays as the focus left it.
    if (!extension.isEmpty())
        m_nameField->setSelection(0, int(name.size() - extension.size() - 1));
}

void AlertDialog::showDetails()
{
    if (!m_details)
        return;
    m_details->show();
    // Showing the details is one-way, so the button has nothing more to do.
    m_detailsButton->setEnabled(false);
}
