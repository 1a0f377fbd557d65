/*
 * Shows the files an AppDeleterSession has found and lets the user choose which to remove. The
 * session owns the list, the selection and the total; the panel sends it clicks and check box
 * changes, and redraws when it signals back. A theme change also rebuilds the rows, since their
 * colours are fixed when they are made. Deletion runs as a coroutine that may outlive the window,
 * so it checks that the panel still exists before touching it again.
 */
#include "Quillmast/ui/tools/AppDeleterPanel.h"

#include "Quillmast/ui/theme/SystemColors.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace appDeleterPanel {

namespace {

enum Column { checkColumn, pathColumn, sizeColumn };

QFont systemFont(int points, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    font.setPointSize(points);
    font.setWeight(weight);
    return font;
}

// Sets both text roles, so the colour applies whichever of them the widget draws with. The rest of
// its palette is kept.
void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

}  // namespace

}  // namespace appDeleterPanel

// The order matters: buildWindow() reads the heading from the session and connects buttons to it,
// and applyTheme() recolours widgets that buildWindow() creates. The search starts last, when the
// signals that deliver its results are already connected.
AppDeleterPanel::AppDeleterPanel(QStringList appPaths, AppDeleterServices services, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Delete Application"));
    // Must be set before the services are moved into the session, so that its alerts belong to
    // this window and not to the one the caller named.
    services.window = this;
    m_session = new AppDeleterSession(std::move(appPaths), std::move(services), this);
    buildWindow();
    applyTheme();
    connect(m_session, &AppDeleterSession::filesChanged, this, [this] {
        reloadTable();
        showIcon();
        m_deleteButton->setEnabled(m_session->isLoaded());
    });
    connect(m_session, &AppDeleterSession::totalChanged, this, &AppDeleterPanel::updateTotalSize);
    NotificationCenter::defaultCenter().addObserver(this, ThemeManager::themeDidChangeNotification, nullptr,
                                                    [this](const Notification&) {
                                                        applyTheme();
                                                        reloadTable();
                                                    });
    m_session->findAssociatedFiles();
}

AppDeleterPanel::~AppDeleterPanel()
{
    // The observer's callback holds a bare this, so it must be gone before the panel is.
    NotificationCenter::defaultCenter().removeObservers(this);
}

void AppDeleterPanel::buildWindow()
{
    resize(600, 500);
    setMinimumSize(500, 400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    m_appIconView = new QLabel(this);
    m_appIconView->setFixedSize(48, 48);
    header->addWidget(m_appIconView, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->setContentsMargins(0, 4, 0, 0);
    m_appNameLabel = new QLabel(m_session->heading(), this);
    m_appNameLabel->setFont(appDeleterPanel::systemFont(16, QFont::DemiBold));
    m_subheading = new QLabel(QStringLiteral("The following files will be removed:"), this);
    m_subheading->setFont(appDeleterPanel::systemFont(12));
    titles->addWidget(m_appNameLabel);
    titles->addWidget(m_subheading);
    titles->addStretch();
    header->addLayout(titles, 1);
    layout->addLayout(header);

    m_table = new QTableWidget(0, 3, this);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(44);
    m_table->setColumnWidth(appDeleterPanel::checkColumn, 30);
    m_table->setColumnWidth(appDeleterPanel::pathColumn, 400);
    m_table->setColumnWidth(appDeleterPanel::sizeColumn, 80);
    // This column takes whatever width the other two leave, so the 400 above is only a nominal
    // width once the window is laid out.
    m_table->horizontalHeader()->setSectionResizeMode(appDeleterPanel::pathColumn, QHeaderView::Stretch);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_table, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_selectAllButton = new QPushButton(QStringLiteral("Select All"), this);
    m_deselectAllButton = new QPushButton(QStringLiteral("Deselect All"), this);
    m_totalSizeLabel = new QLabel(QStringLiteral("Total: 0 MB"), this);
    m_totalSizeLabel->setFont(appDeleterPanel::systemFont(12, QFont::Medium));
    m_totalSizeLabel->setAlignment(Qt::AlignCenter);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_deleteButton = new QPushButton(QStringLiteral("Move to Trash"), this);
    m_deleteButton->setMinimumWidth(120);
    m_deleteButton->setDefault(true);
    m_deleteButton->setAutoDefault(true);
    // Acts only on measured rows.
    m_deleteButton->setEnabled(false);
    buttons->addWidget(m_selectAllButton);
    buttons->addWidget(m_deselectAllButton);
    buttons->addWidget(m_totalSizeLabel, 1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_deleteButton);
    layout->addLayout(buttons);

    // Both buttons change only the session. The boxes on screen are set from isSelected when
    // reloadTable() rebuilds the rows.
    connect(m_selectAllButton, &QPushButton::clicked, m_session, &AppDeleterSession::selectAllFiles);
    connect(m_deselectAllButton, &QPushButton::clicked, m_session, &AppDeleterSession::deselectAllFiles);
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { deleteClicked(); });
    // A window is no dialog, so its default button needs its own Return key.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // The shortcut covers the whole window, so Return and the keypad's Enter work wherever the
        // focus is. Before the rows are loaded the button is disabled and the key does nothing.
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, [this] {
            if (m_deleteButton->isEnabled())
                m_deleteButton->click();
        });
    }
}

// Hides QWidget::show(), which is why the base version is called by its full name below. For a
// frame of 1000 by 800 at (100, 100) the centre is (599, 499), so a 600 by 500 panel moves to
// (299, 249).
void AppDeleterPanel::show(QWidget* relativeTo)
{
    const QRect area = relativeTo
        ? relativeTo->frameGeometry()
        : (screen() ? screen()->availableGeometry() : QRect(0, 0, width(), height()));
    move(area.center() - QPoint(width() / 2, height() / 2));
    QWidget::show();
    raise();
    activateWindow();
}

// Runs one deletion at a time: m_running turns away a second click or Return while the first is
// waiting. If the outcome is keptOpen the window stays and the user can try again; any other
// outcome closes it, and only ran leads to the completion callback.
QCoro::Task<> AppDeleterPanel::deleteClicked()
{
    if (m_running)
        co_return;
    m_running = true;
    // Closing the window deletes it, and that can happen during the wait. After it, no member may
    // be read until this has been checked.
    QPointer<AppDeleterPanel> self(this);
    auto deleting = m_session->deleteClicked();
    const AppDeleterSession::DeleteOutcome outcome = co_await deleting;
    if (!self)
        co_return;
    m_running = false;
    if (outcome == AppDeleterSession::DeleteOutcome::keptOpen)
        co_return;
    // Copied to a local before close(), which sets off the panel's deletion, so the call below
    // does not depend on the member.
    std::function<void()> onComplete
        = outcome == AppDeleterSession::DeleteOutcome::ran ? m_onComplete : nullptr;
    close();
    if (onComplete)
        onComplete();
}

// Rebuilds every row from the session's list, so nothing kept only in the cells survives a reload.
// Without a theme the size column falls back to the palette's text colour; either way it is drawn
// at 70 percent opacity.
void AppDeleterPanel::reloadTable()
{
    const QList<AssociatedFile>& files = m_session->associatedFiles();
    m_table->clearContents();
    m_table->setRowCount(int(files.size()));
    const std::shared_ptr<const Theme> theme = ThemeManager::shared().currentTheme();
    QColor sizeColor = theme ? theme->foregroundColor() : palette().color(QPalette::Text);
    sizeColor.setAlphaF(0.7f);
    QFont sizeFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    sizeFont.setPointSize(11);
    for (int row = 0; row < files.size(); ++row) {
        const AssociatedFile& file = files.at(row);
        auto* holder = new QWidget(m_table);
        auto* centre = new QHBoxLayout(holder);
        centre->setContentsMargins(0, 0, 0, 0);
        auto* check = new QCheckBox(holder);
        // Ticked before the connection below is made, so filling the table does not report back to
        // the session as if the user had clicked.
        check->setChecked(file.isSelected);
        centre->addWidget(check, 0, Qt::AlignCenter);
        // The row number doubles as the index into associatedFiles(), so the boxes are valid only
        // for the list they were built from. A changed list needs a full reload.
        connect(check, &QCheckBox::toggled, m_session,
                [session = m_session, row](bool on) { session->setSelected(row, on); });
        // The table takes ownership of each cell widget. The holder is there only to centre the
        // box within its cell.
        m_table->setCellWidget(row, appDeleterPanel::checkColumn, holder);
        m_table->setCellWidget(row, appDeleterPanel::pathColumn, pathCell(file));
        auto* size = new QLabel(formatByteCountKBToGB(file.size), m_table);
        size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        size->setFont(sizeFont);
        appDeleterPanel::setTextColor(size, sizeColor);
        m_table->setCellWidget(row, appDeleterPanel::sizeColumn, size);
    }
}

QWidget* AppDeleterPanel::pathCell(const AssociatedFile& file) const
{
    const std::shared_ptr<const Theme> theme = ThemeManager::shared().currentTheme();
    auto* cell = new QWidget(m_table);
    auto* lines = new QVBoxLayout(cell);
    lines->setContentsMargins(4, 4, 4, 0);
    lines->setSpacing(2);
    auto* type = new QLabel(AssociatedFile::toRaw(file.type), cell);
    type->setFont(appDeleterPanel::systemFont(10, QFont::Medium));
    appDeleterPanel::setTextColor(type, systemColor(SystemColor::secondaryLabel, palette()));
    auto* path = new QLabel(cell);
    QFont pathFont = theme ? theme->font() : QApplication::font();
    pathFont.setPointSize(12);
    // The font must be set before the text is shortened, because elidedText() measures with the
    // label's own font. The limit of 390 pixels fits the nominal column of 400 less the two side
    // margins of 4, which leaves 392.
    path->setFont(pathFont);
    // Shortened in the middle so both the folder and the name stay visible.
    path->setText(path->fontMetrics().elidedText(file.displayPath(), Qt::ElideMiddle, 390));
    // The full path stays readable here when the label shows a shortened one.
    path->setToolTip(file.displayPath());
    if (theme)
        appDeleterPanel::setTextColor(path, theme->foregroundColor());
    lines->addWidget(type);
    lines->addWidget(path);
    lines->addStretch();
    return cell;
}

// With no current theme the window keeps the palette it has. Called again on each theme change, so
// it only sets colours and creates nothing.
void AppDeleterPanel::applyTheme()
{
    const std::shared_ptr<const Theme> theme = ThemeManager::shared().currentTheme();
    if (!theme)
        return;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme->backgroundColor());
    setPalette(palette);
    setAutoFillBackground(true);
    QPalette tablePalette = m_table->palette();
    // The table is made see-through, together with its viewport below, so the window's background
    // colour shows behind the rows.
    tablePalette.setColor(QPalette::Base, Qt::transparent);
    m_table->setPalette(tablePalette);
    m_table->viewport()->setAutoFillBackground(false);
    appDeleterPanel::setTextColor(m_appNameLabel, theme->foregroundColor());
    appDeleterPanel::setTextColor(m_totalSizeLabel, theme->foregroundColor());
    appDeleterPanel::setTextColor(m_subheading, systemColor(SystemColor::secondaryLabel, palette));
}

void AppDeleterPanel::updateTotalSize()
{
    m_totalSizeLabel->setText(m_session->totalText());
}

// The session's name may be a file or a theme icon: "/opt/tool/icon.png" is loaded from disk,
// while "text-editor" is looked up in the icon theme. An empty name leaves the icon null.
void AppDeleterPanel::showIcon()
{
    const QString name = m_session->iconName();
    QIcon icon;
    if (name.startsWith(QLatin1Char('/')))
        icon = QIcon(name);
    else if (!name.isEmpty())
        icon = QIcon::fromTheme(name);
    // Catches both an empty name and one the theme lacks. The style's plain file icon is used if
    // the generic application icon is missing too.
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("application-x-executable"),
                                style()->standardIcon(QStyle::SP_FileIcon));
    m_appIconView->setPixmap(icon.pixmap(48, 48));
}
