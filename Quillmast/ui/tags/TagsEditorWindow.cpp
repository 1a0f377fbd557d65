#include "Quillmast/ui/tags/TagsEditorWindow.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/ui/pane/TagDots.h"
#include "TessalCore/core/NaturalCompare.h"
#include "TessalCore/core/PathCodec.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QIcon swatch(const QString& tag)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    const std::optional<int> index = FinderTags::colorIndex(tag);
    if (const std::optional<QColor> color = index ? TagDots::dotColor(*index) : std::nullopt) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(*color);
        painter.drawEllipse(QRectF(1.5, 1.5, 11, 11));
    }
    return QIcon(pixmap);
}

QString subjectText(const QStringList& paths)
{
    if (paths.size() == 1)
        return PathCodec::displayText(paths.first().section(QLatin1Char('/'), -1));
    return QString::number(paths.size()) + QStringLiteral(" items");
}

}  // namespace

TagsEditorWindow::TagsEditorWindow(QStringList paths, Apply apply, QWidget* parent)
    : QDialog(parent)
    , m_paths(std::move(paths))
    , m_apply(std::move(apply))
    , m_list(new QListWidget(this))
    , m_newTag(new QLineEdit(this))
    , m_addButton(new QPushButton(QStringLiteral("Add"), this))
    , m_applyButton(new QPushButton(QStringLiteral("Apply"), this))
{
    setWindowTitle(QStringLiteral("Tags"));
    setObjectName(QStringLiteral("TagsEditor"));
    resize(280, 360);
    m_newTag->setPlaceholderText(QStringLiteral("New Tag"));
    m_addButton->setAutoDefault(false);
    m_applyButton->setDefault(true);
    setEditable(false);

    auto* adding = new QHBoxLayout;
    adding->addWidget(m_newTag, 1);
    adding->addWidget(m_addButton);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Cancel);
    buttons->addButton(m_applyButton, QDialogButtonBox::AcceptRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(subjectText(m_paths), this));
    layout->addWidget(m_list, 1);
    layout->addLayout(adding);
    layout->addWidget(buttons);

    connect(m_addButton, &QPushButton::clicked, this, &TagsEditorWindow::addNewTag);
    connect(m_newTag, &QLineEdit::returnPressed, this, &TagsEditorWindow::addNewTag);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_applyButton, &QPushButton::clicked, this, &TagsEditorWindow::applyAndClose);
    // Started from the event loop: the window is complete, and up, before
    // the answer can come.
    QMetaObject::invokeMethod(
        this, [this] { readTags(); }, Qt::QueuedConnection);
}

QCoro::Task<> TagsEditorWindow::readTags()
{
    const QPointer<TagsEditorWindow> self(this);
    auto reading = onIoPool([paths = m_paths] {
        QList<QStringList> tagLists;
        for (const QString& path : paths)
            tagLists.append(FinderTags::read(path));
        return tagLists;
    });
    const QList<QStringList> tagLists = co_await reading;
    if (!self)
        co_return;
    fill(tagLists);
    m_hasReadTags = true;
    setEditable(true);
    Q_EMIT tagsRead();
}

void TagsEditorWindow::setEditable(bool editable)
{
    const QList<QWidget*> controls{m_list, m_newTag, m_addButton, m_applyButton};
    for (QWidget* control : controls)
        control->setEnabled(editable);
}

void TagsEditorWindow::fill(const QList<QStringList>& tagLists)
{
    QList<QSet<QString>> tagSets;
    QSet<QString> carried;
    for (const QStringList& tags : tagLists) {
        tagSets.append(QSet<QString>(tags.begin(), tags.end()));
        carried.unite(tagSets.last());
    }
    const auto stateOf = [&tagSets](const QString& tag) {
        const auto count = std::count_if(tagSets.begin(), tagSets.end(),
                                         [&tag](const QSet<QString>& tags) { return tags.contains(tag); });
        return count == 0 ? Qt::Unchecked : count == tagSets.size() ? Qt::Checked : Qt::PartiallyChecked;
    };
    for (const FinderTags::StandardTag& tag : FinderTags::standardTags())
        addRow(tag.name, stateOf(tag.name));
    QStringList others;
    for (const QString& tag : std::as_const(carried)) {
        if (!FinderTags::isStandard(tag))
            others.append(tag);
    }
    std::sort(others.begin(), others.end(),
              [](const QString& a, const QString& b) { return naturalCompare(a, b) < 0; });
    for (const QString& tag : std::as_const(others))
        addRow(tag, stateOf(tag));
}

void TagsEditorWindow::addRow(const QString& tag, Qt::CheckState state)
{
    auto* row = new QListWidgetItem(swatch(tag), tag, m_list);
    row->setData(Qt::UserRole, tag);
    // Only a state the files are in may be partly checked; the user picks on or off.
    row->setFlags((row->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsUserTristate);
    row->setCheckState(state);
}

void TagsEditorWindow::addNewTag()
{
    if (!m_hasReadTags)
        return;
    // A line feed would split the stored entry into a name and a colour.
    const QString tag = m_newTag->text().simplified();
    m_newTag->clear();
    if (tag.isEmpty())
        return;
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->data(Qt::UserRole).toString() == tag) {
            m_list->item(row)->setCheckState(Qt::Checked);
            return;
        }
    }
    addRow(tag, Qt::Checked);
}

FinderTags::Transform TagsEditorWindow::transform() const
{
    QStringList wanted;
    QStringList unwanted;
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem* item = m_list->item(row);
        const QString tag = item->data(Qt::UserRole).toString();
        if (item->checkState() == Qt::Checked)
            wanted.append(tag);
        else if (item->checkState() == Qt::Unchecked)
            unwanted.append(tag);
    }
    return [wanted, unwanted](const QStringList& current) {
        QStringList result;
        for (const QString& tag : current) {
            if (!unwanted.contains(tag))
                result.append(tag);
        }
        for (const QString& tag : wanted) {
            if (!result.contains(tag))
                result.append(tag);
        }
        return result;
    };
}

void TagsEditorWindow::applyAndClose()
{
    if (!m_hasReadTags)
        return;
    if (m_apply)
        m_apply(m_paths, transform());
    accept();
}
