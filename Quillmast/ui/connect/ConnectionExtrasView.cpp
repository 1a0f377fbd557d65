/*
 * Builds a two-column grid of titled fields and moves a saved connection's optional values in and
 * out of it. load() writes a record into the fields and extras() reads them back, with an absent
 * value shown as an empty field and an empty field read as absent. The widgets themselves hold
 * what is entered in between. install() puts the block into a dialog's column and enlarges the
 * dialog to fit.
 */
#include "Quillmast/ui/connect/ConnectionExtrasView.h"

#include "Quillmast/model/connections/ConnectionExtras.h"
#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/ui/connect/ConnectionColorDot.h"
#include "Quillmast/ui/pane/PathAutoCompleteTextField.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kDotDiameter = 12;

// Text of blanks alone counts as not entered: "  ops " gives "ops", while "   " gives nullopt, not
// an empty string.
std::optional<QString> entered(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QLineEdit* field(const QString& placeholder, const QString& toolTip, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setToolTip(toolTip);
    return edit;
}

}  // namespace

ConnectionExtrasView::ConnectionExtrasView(int labelWidth, QWidget* parent)
    : QWidget(parent)
    , m_labelWidth(labelWidth)
    , m_grid(new QGridLayout(this))
    , m_group(new QComboBox(this))
    , m_color(new QComboBox(this))
    , m_note(field(QStringLiteral("optional \u2014 shown as the sidebar tooltip"), QString(), this))
    , m_localPath(field(QStringLiteral("optional \u2014 opens in the other pane"),
                        QStringLiteral("When you connect, this local folder opens in the other pane."), this))
    , m_chooseLocal(new QPushButton(QStringLiteral("Choose\u2026"), this))
    , m_baseURL(field(QStringLiteral("https://example.com/ (optional)"),
                      QStringLiteral("Public web address of this server's files, used by Copy URL and "
                                     "Open URL in Browser."),
                      this))
    , m_baseURLRoot(field(QStringLiteral("/var/www/html \u2014 remote folder the URL points at"),
                          QStringLiteral("The remote folder that the Base URL corresponds to. Leave empty "
                                         "if the URL maps to /."),
                          this))
{
    resize(400, 30);
    // Has to come first: a combo box has a line edit and a completer only while it is editable,
    // and both are dereferenced below.
    m_group->setEditable(true);
    m_group->setInsertPolicy(QComboBox::NoInsert);
    m_group->completer()->setCompletionMode(QCompleter::InlineCompletion);
    m_group->lineEdit()->setPlaceholderText(QStringLiteral("None"));
    m_group->setMaxVisibleItems(10);
    m_group->setToolTip(QStringLiteral("File this connection under a group in the sidebar. Pick an existing "
                                       "group or type a new name."));
    m_color->setToolTip(QStringLiteral("Colour label shown next to the connection in the sidebar."));
    // Stays at index 0, where load() falls back to, and carries no item data. The colours carry
    // their raw value, which load() and extras() use instead of the shown name.
    m_color->addItem(QStringLiteral("None"));
    for (ConnectionColorLabel label : connection_color_label::allCases())
        m_color->addItem(ConnectionColorDot::image(label, kDotDiameter),
                         connection_color_label::displayName(label), connection_color_label::toRaw(label));
    connect(m_chooseLocal, &QPushButton::clicked, this, &ConnectionExtrasView::chooseLocalFolder);

    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setVerticalSpacing(10);
    m_grid->setHorizontalSpacing(8);
    m_grid->setColumnStretch(1, 1);
    auto* colorTitle = new QLabel(QStringLiteral("Label:"), this);
    addRow(QStringLiteral("Group:"), row({m_group, colorTitle, m_color}, m_group));
    addRow(QStringLiteral("Note:"), m_note);
    addRow(QStringLiteral("Local folder:"), row({m_localPath, m_chooseLocal}, m_localPath));
    addRow(QStringLiteral("Base URL:"), m_baseURL);
    addRow(QStringLiteral("URL root:"), m_baseURLRoot);
}

// The parts start as children of this view and move to holder when its layout takes them. Spare
// width goes to stretching.
QWidget* ConnectionExtrasView::row(std::initializer_list<QWidget*> parts, QWidget* stretching)
{
    auto* holder = new QWidget(this);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    for (QWidget* part : parts)
        line->addWidget(part, part == stretching ? 1 : 0);
    return holder;
}

// The row number comes from the items already in the grid: none gives row 0, four give row 2. This
// holds only while each row adds exactly two items, so several fields are wrapped by row() first.
void ConnectionExtrasView::addRow(const QString& title, QWidget* content)
{
    // Two cells a row.
    const int at = m_grid->count() / 2;
    auto* label = new QLabel(title, this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedWidth(m_labelWidth);
    m_grid->addWidget(label, at, 0, Qt::AlignVCenter);
    m_grid->addWidget(content, at, 1, Qt::AlignVCenter);
}

// A height of 0 or less falls back to the row count: five rows give 5 × 32 + 14 = 174, whereas a
// height of 190 gives 204.
int ConnectionExtrasView::growth(int fittingHeight, int rows)
{
    return (fittingHeight > 0 ? fittingHeight : rows * rowHeight) + spacing;
}

// What stood at index ends up at index + 3. Each call with a window grows it again, so install a
// block once.
void ConnectionExtrasView::install(QBoxLayout* column, int index, QWidget* window)
{
    column->insertSpacing(index, spacing);
    column->insertWidget(index + 1, this);
    column->insertSpacing(index + 2, spacing);
    if (!window)
        return;
    m_grid->activate();
    const QSize before = window->size();
    // A 480 × 300 window and a block 190 high give 480 × 504, which the user cannot resize.
    window->setFixedSize(before.width(),
                         before.height() + growth(m_grid->sizeHint().height(), m_grid->rowCount()));
}

void ConnectionExtrasView::setGroupNames(const QStringList& names)
{
    // clear() also empties the edit text and addItems() puts the first name there, so the typed
    // text is kept aside and restored, even when no name matches it.
    const QString current = m_group->currentText();
    m_group->clear();
    m_group->addItems(names);
    m_group->setEditText(current);
}

void ConnectionExtrasView::load(const std::optional<StoredCredential>& credential)
{
    m_group->setEditText(credential ? credential->group.value_or(QString()) : QString());
    // -1 stands for no record, no label, or a raw value that no entry carries; max() below turns
    // it into index 0, "None".
    const int color = credential && credential->colorLabel ? m_color->findData(*credential->colorLabel) : -1;
    m_color->setCurrentIndex(std::max(color, 0));
    m_note->setText(credential ? credential->note.value_or(QString()) : QString());
    m_localPath->setText(credential ? credential->localPath.value_or(QString()) : QString());
    m_baseURL->setText(credential ? credential->baseURL.value_or(QString()) : QString());
    m_baseURLRoot->setText(credential ? credential->baseURLRoot.value_or(QString()) : QString());
}

ConnectionExtras ConnectionExtrasView::extras() const
{
    ConnectionExtras extras;
    extras.group = entered(m_group->currentText());
    extras.colorLabel = connection_color_label::fromRaw(m_color->currentData().toString());
    extras.note = entered(m_note->text());
    extras.localPath = entered(m_localPath->text());
    extras.baseURL = entered(m_baseURL->text());
    extras.baseURLRoot = entered(m_baseURLRoot->text());
    return extras;
}

// Returns at once: open() does not block, and the folder arrives later through fileSelected.
// Cancelling emits no such signal, so the typed path stays.
void ConnectionExtrasView::chooseLocalFolder()
{
    const QString typed = m_localPath->text();
    auto* chooser = new QFileDialog(
        window(), QStringLiteral("Choose the local folder to open alongside this connection"),
        typed.isEmpty() ? QString() : PathAutoCompleteTextField::expandingTilde(typed));
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QLineEdit> target = m_localPath;
    connect(chooser, &QFileDialog::fileSelected, this, [target](const QString& path) {
        if (target && !path.isEmpty())
            target->setText(path);
    });
    chooser->open();
}
