/*
 * Edits the tags of one or more paths in a dialog. It starts disabled while readTags() reads the
 * tags in the background; the answer creates m_session, and until that exists toggling and
 * applying do nothing. From then on the token field holds the current tags: a colour button
 * changes the tokens, the token field's signals refresh the buttons, and applying hands m_apply
 * the paths with the session's transform. The window itself writes no tags.
 */
#include "Quillmast/ui/tags/TagsEditorWindow.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/ui/pane/TagDots.h"
#include "Quillmast/ui/tags/TagColorButton.h"
#include "Quillmast/ui/tags/TagTokenField.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "TessalCore/core/PathCodec.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

QString titleText(const QStringList& paths)
{
    // Only the part after the last slash is shown, so "/a/notes.txt" appears as notes.txt.
    if (paths.size() == 1)
        return QStringLiteral("Tags for \u201C")
            + PathCodec::displayText(paths.first().section(QLatin1Char('/'), -1)) + QStringLiteral("\u201D");
    return QStringLiteral("Tags for ") + QString::number(paths.size()) + QStringLiteral(" items");
}

QString hintText(const QStringList& paths)
{
    return paths.size() < 2
        ? QStringLiteral("Separate tags with commas or Return.")
        : QStringLiteral("Removing a tag removes it from every item; new tags are added to all.");
}

}  // namespace

TagsEditorWindow::TagsEditorWindow(QStringList paths, Apply apply, QWidget* parent)
    : QDialog(parent)
    , m_paths(std::move(paths))
    , m_apply(std::move(apply))
    , m_title(new QLabel(titleText(m_paths), this))
    , m_tokens(new TagTokenField(this))
    , m_hint(new QLabel(hintText(m_paths), this))
    , m_cancelButton(new QPushButton(QStringLiteral("Cancel"), this))
    , m_applyButton(new QPushButton(QStringLiteral("Apply"), this))
{
    setWindowTitle(QStringLiteral("Tags"));
    setObjectName(QStringLiteral("TagsEditor"));
    resize(380, 170);

    QFont bold = m_title->font();
    bold.setPointSize(13);
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setTextFormat(Qt::PlainText);
    // A long name gives way in its middle instead of widening the window.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Taken while the label still holds the full title; resizeEvent() later shortens the label's
    // text.
    m_title->setToolTip(m_title->text());
    QFont small = m_hint->font();
    small.setPointSize(11);
    m_hint->setFont(small);
    QPalette hintPalette = m_hint->palette();
    hintPalette.setColor(QPalette::WindowText, systemColor(SystemColor::secondaryLabel));
    m_hint->setPalette(hintPalette);
    m_tokens->setPlaceholderText(QStringLiteral("Add tags\u2026"));
    m_tokens->setCompletions([this](const QString& typed) { return completions(typed); });

    auto* colorRow = new QWidget(this);
    buildColorRow(colorRow);
    // Return finishes a token; only Ctrl+Return applies.
    m_cancelButton->setAutoDefault(false);
    m_applyButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_applyButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);
    layout->addWidget(m_title);
    layout->addWidget(colorRow, 0, Qt::AlignLeft);
    layout->addWidget(m_tokens);
    layout->addWidget(m_hint);
    layout->addLayout(buttons);

    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &TagsEditorWindow::applyPressed);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_applyButton, &QPushButton::clicked, this, &TagsEditorWindow::applyPressed);
    connect(m_tokens, &TagTokenField::itemsChanged, this, &TagsEditorWindow::refreshToggles);
    connect(m_tokens, &TagTokenField::editingEnded, this, &TagsEditorWindow::refreshToggles);

    // Tokens added before the tags are read would be replaced by the setTokens() call in
    // readTags().
    setEditable(false);
    // Started from the event loop: the window is complete, and up, before
    // the answer can come.
    QMetaObject::invokeMethod(
        this, [this] { readTags(); }, Qt::QueuedConnection);
}

void TagsEditorWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Starts from the full title every time; shortening the label's own text would never bring the
    // lost middle back when the window grows.
    const QString full = titleText(m_paths);
    m_title->setText(m_title->fontMetrics().elidedText(full, Qt::ElideMiddle, m_title->width()));
}

void TagsEditorWindow::buildColorRow(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (const FinderTags::StandardTag& tag : FinderTags::standardTags()) {
        // Gray is used for a standard tag without a dot colour.
        auto* button
            = new TagColorButton(tag.name, TagDots::dotColor(tag.colorIndex).value_or(Qt::gray), row);
        connect(button, &TagColorButton::clicked, this, [this, button] { colorToggled(button); });
        layout->addWidget(button);
        m_colorButtons.append(button);
    }
}

QCoro::Task<> TagsEditorWindow::readTags()
{
    // Lives in the coroutine's own frame, so it can still be asked once the window is gone, when
    // no member may be touched.
    const QPointer<TagsEditorWindow> self(this);
    // The task works on its own copy of the paths and never touches the window, which may go while
    // it runs. The lists come back in the order of the paths.
    auto reading = onIoPool([paths = m_paths] {
        QList<QStringList> tagLists;
        for (const QString& path : paths)
            tagLists.append(FinderTags::read(path));
        return tagLists;
    });
    const QList<QStringList> tagLists = co_await reading;
    if (!self)
        co_return;
    // The session comes first: setTokens() emits itemsChanged, and refreshToggles() needs the
    // session to answer it.
    m_session.emplace(tagLists);
    m_tokens->setTokens(m_session->initialUnion());
    setEditable(true);
    refreshToggles();
    if (isVisible())
        focusField();
    Q_EMIT tagsRead();
}

void TagsEditorWindow::setEditable(bool editable)
{
    for (TagColorButton* button : std::as_const(m_colorButtons))
        button->setEnabled(editable);
    m_tokens->setEnabled(editable);
    m_applyButton->setEnabled(editable);
}

// The match is exact and case-sensitive; null for a tag without a button in the colour row.
TagColorButton* TagsEditorWindow::colorButton(const QString& tagName) const
{
    for (TagColorButton* button : m_colorButtons) {
        if (button->tagName() == tagName)
            return button;
    }
    return nullptr;
}

TagsEditorWindow::~TagsEditorWindow()
{
    // The token field is a child, destroyed by QWidget's destructor after m_session and
    // m_colorButtons are gone; a late signal would have refreshToggles() read them.
    m_tokens->disconnect(this);
}

QStringList TagsEditorWindow::currentTokens() const
{
    // Text still in the typing field is passed along as the last item, so applying needs no Return
    // first.
    return TagEditSession::currentTokens(m_tokens->items());
}

QStringList TagsEditorWindow::completions(const QString& typed) const
{
    return TagEditSession::completions(typed, currentTokens(), FinderTags::allKnownTags());
}

void TagsEditorWindow::focusField()
{
    m_tokens->focusAtEnd();
}

void TagsEditorWindow::refreshToggles()
{
    if (!m_session)
        return;
    const QStringList tokens = currentTokens();
    for (TagColorButton* button : std::as_const(m_colorButtons))
        button->setTriState(m_session->toggleState(button->tagName(), tokens));
}

void TagsEditorWindow::colorToggled(TagColorButton* button)
{
    if (!m_session)
        return;
    // The button's mark does not change by itself: the session works out the new list, and the
    // tokens then decide the mark of each button.
    m_tokens->setTokens(m_session->toggle(button->tagName(), currentTokens()));
    refreshToggles();
}

void TagsEditorWindow::applyPressed()
{
    // Ctrl+Return gets here even while the Apply button is disabled, so the session is checked
    // again.
    if (!m_session)
        return;
    // Without a callback the window just closes as accepted.
    if (m_apply)
        m_apply(m_paths, m_session->transform(currentTokens()));
    accept();
}
