#include "Quillmast/ui/connect/ConnectionExtrasView.h"

#include "Quillmast/model/connections/ConnectionExtras.h"
#include "Quillmast/model/connections/StoredCredential.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {

std::optional<QString> entered(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

}  // namespace

ConnectionExtrasView::ConnectionExtrasView(int labelWidth, QWidget* parent)
    : QWidget(parent)
    , m_group(new QComboBox(this))
    , m_color(new QComboBox(this))
    , m_note(new QLineEdit(this))
    , m_localPath(new QLineEdit(this))
    , m_baseURL(new QLineEdit(this))
    , m_baseURLRoot(new QLineEdit(this))
{
    m_group->setEditable(true);
    m_group->setInsertPolicy(QComboBox::NoInsert);
    m_color->addItem(QStringLiteral("None"));
    for (ConnectionColorLabel label : connection_color_label::allCases())
        m_color->addItem(connection_color_label::displayName(label), connection_color_label::toRaw(label));
    m_note->setPlaceholderText(QStringLiteral("optional"));
    m_localPath->setPlaceholderText(QStringLiteral("~/projects/site (optional)"));
    m_baseURL->setPlaceholderText(QStringLiteral("https://example.com/files (optional)"));
    m_baseURLRoot->setPlaceholderText(QStringLiteral("/var/www (optional)"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char*, QWidget*> rows[] = {
        {"Group:", m_group},      {"Color:", m_color},
        {"Note:", m_note},        {"Local Folder:", m_localPath},
        {"Base URL:", m_baseURL}, {"URL Root:", m_baseURLRoot},
    };
    int row = 0;
    for (const auto& [title, field] : rows) {
        auto* label = new QLabel(QString::fromUtf8(title), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setFixedWidth(labelWidth);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    }
}

void ConnectionExtrasView::setGroupNames(const QStringList& names)
{
    const QString current = m_group->currentText();
    m_group->clear();
    m_group->addItems(names);
    m_group->setEditText(current);
}

void ConnectionExtrasView::load(const std::optional<StoredCredential>& credential)
{
    m_group->setEditText(credential ? credential->group.value_or(QString()) : QString());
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
