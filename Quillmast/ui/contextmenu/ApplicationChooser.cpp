/*
 * Lets the user pick an application from a searchable list or, where offered, a program file.
 * build() makes the widgets and starts load(), which looks the applications up on the I/O pool, so
 * the dialog can be on screen while its list is still empty. Filtering hides rows rather than
 * removing them, and each row keeps its index into m_applications. The Open button and chosen()
 * follow one rule: a current row that the filter hides does not count as a choice.
 */
#include "Quillmast/ui/contextmenu/ApplicationChooser.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/async/Background.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kIndexRole = Qt::UserRole;
}

ApplicationChooser::ApplicationChooser(const QString& fileName, QWidget* parent)
    : QDialog(parent)
    , m_filter(new QLineEdit(this))
    , m_list(new QListWidget(this))
{
    build(QStringLiteral("Open With"), message(fileName), false);
}

ApplicationChooser::ApplicationChooser(const QString& title, const QString& message, bool offerProgram,
                                       QWidget* parent)
    : QDialog(parent)
    , m_filter(new QLineEdit(this))
    , m_list(new QListWidget(this))
{
    build(title, message, offerProgram);
}

void ApplicationChooser::build(const QString& title, const QString& message, bool offerProgram)
{
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    auto* label = new QLabel(message, this);
    label->setTextFormat(Qt::PlainText);
    m_filter->setPlaceholderText(QStringLiteral("Search"));
    m_filter->setClearButtonEnabled(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_open = buttons->addButton(QStringLiteral("Open"), QDialogButtonBox::AcceptRole);
    // Nothing is listed yet; the button comes on once a visible row is current.
    m_open->setEnabled(false);
    if (offerProgram) {
        QPushButton* program = buttons->addButton(QStringLiteral("Program..."), QDialogButtonBox::ActionRole);
        connect(program, &QPushButton::clicked, this, &ApplicationChooser::chooseProgram);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_filter);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(420, 480);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_filter, &QLineEdit::textChanged, this, &ApplicationChooser::narrow);
    connect(m_list, &QListWidget::currentRowChanged, this,
            [this] { m_open->setEnabled(m_list->currentItem() && !m_list->currentItem()->isHidden()); });
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    load();
}

void ApplicationChooser::chooseProgram()
{
    auto* files = new QFileDialog(this, windowTitle(), QStringLiteral("/usr/bin"));
    // Each click makes a new file dialog, which would otherwise stay around until the chooser
    // itself is destroyed.
    files->setAttribute(Qt::WA_DeleteOnClose);
    files->setFileMode(QFileDialog::ExistingFile);
    // Folders stay listed so the user can walk through them, while files are narrowed to those
    // that can be executed.
    files->setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
    connect(files, &QFileDialog::fileSelected, this, [this](const QString& path) {
        // Set before accept(), which emits its signals at once, so a receiver already finds the
        // path.
        m_program = path;
        accept();
    });
    files->open();
}

QString ApplicationChooser::message(const QString& fileName)
{
    return QStringLiteral("Choose application to open '") + DisplayName::shown(fileName)
        + QStringLiteral("'");
}

std::optional<DesktopApplication> ApplicationChooser::chosen() const
{
    const QListWidgetItem* item = m_list->currentItem();
    if (!item || item->isHidden())
        return std::nullopt;
    // Goes by the index stored in the item rather than by its row.
    return m_applications.value(item->data(kIndexRole).toInt());
}

QCoro::Task<> ApplicationChooser::load()
{
    // The lookup can outlast the dialog; its lambda captures nothing, and the result is dropped if
    // the dialog is gone.
    QPointer<ApplicationChooser> self(this);
    auto lookup = onIoPool([] { return DesktopApplications::all(); });
    QList<DesktopApplication> applications = co_await lookup;
    if (!self)
        co_return;
    m_applications = std::move(applications);
    for (int index = 0; index < m_applications.size(); ++index) {
        // Passing m_list appends the item and hands its ownership to the list.
        auto* item = new QListWidgetItem(m_applications.at(index).name, m_list);
        item->setData(kIndexRole, index);
    }
    // Applies what was typed while the list was still loading, and does so before the signal, so
    // listeners see the filtered rows.
    narrow(m_filter->text());
    Q_EMIT applicationsListed();
}

void ApplicationChooser::narrow(const QString& text)
{
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        // Blanks around the search text are ignored; a filter of blanks alone becomes empty, which
        // every name contains, so the whole list shows.
        item->setHidden(!item->text().contains(text.trimmed(), Qt::CaseInsensitive));
    }
    // Hiding a row does not change which one is current, so currentRowChanged stays silent and the
    // button has to be updated here.
    m_open->setEnabled(m_list->currentItem() && !m_list->currentItem()->isHidden());
}
