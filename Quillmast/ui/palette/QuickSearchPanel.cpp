#include "Quillmast/ui/palette/QuickSearchPanel.h"

#include "Quillmast/ui/palette/ElidedLabel.h"
#include "Quillmast/ui/palette/PanelPlacement.h"

#include "Quillmast/model/palette/QuickSearchController.h"
#include "Quillmast/ui/pane/ListIcons.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/core/PathCodec.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

QuickSearchPanel::QuickSearchPanel(QuickSearchController& controller, const QString& fullSearchKey,
                                   QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , m_controller(controller)
    , m_searchField(new QLineEdit(this))
    , m_caseSensitive(new QCheckBox(QStringLiteral("Case sensitive"), this))
    , m_subfolders(new QCheckBox(QStringLiteral("Search subfolders"), this))
    , m_results(new QListWidget(this))
    , m_status(new QLabel(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quick Search"));
    resize(500, 400);
    setMinimumSize(350, 250);
    buildLayout(fullSearchKey);
    // No row is selected until the first filtering.
    reloadRows(false);
    connect(&m_controller, &QuickSearchController::resultsChanged, this, [this] { reloadRows(true); });
    connect(&m_controller, &QuickSearchController::closed, this, &QWidget::close);
    connect(m_searchField, &QLineEdit::textChanged, &m_controller, &QuickSearchController::setQuery);
    connect(m_caseSensitive, &QCheckBox::toggled, &m_controller, &QuickSearchController::setCaseSensitive);
    connect(m_subfolders, &QCheckBox::toggled, &m_controller, &QuickSearchController::setSearchSubfolders);
    connect(m_results, &QListWidget::itemDoubleClicked, this, &QuickSearchPanel::chooseCurrent);
}

void QuickSearchPanel::buildLayout(const QString& fullSearchKey)
{
    m_searchField->setPlaceholderText(QStringLiteral("Type to filter..."));
    m_searchField->installEventFilter(this);
    m_results->installEventFilter(this);
    m_subfolders->setToolTip(QStringLiteral("Recursively search this folder and everything inside it"));
    m_results->setAlternatingRowColors(true);
    m_results->setUniformItemSizes(true);
    auto* hint = new ElidedLabel(hintText(fullSearchKey), this);
    QFont hintFont = hint->font();
    hintFont.setPointSizeF(10);
    hint->setFont(hintFont);
    hint->setForegroundRole(QPalette::PlaceholderText);
    QFont statusFont = m_status->font();
    statusFont.setPointSizeF(11);
    m_status->setFont(statusFont);

    auto* options = new QHBoxLayout;
    options->setSpacing(12);
    options->addWidget(m_caseSensitive);
    options->addWidget(m_subfolders);
    options->addSpacing(12);
    options->addWidget(hint, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 8);
    layout->setSpacing(8);
    layout->addWidget(m_searchField);
    layout->addLayout(options);
    layout->addWidget(m_results, 1);
    layout->addWidget(m_status);
}

// The cell shows the name alone, also for results deep in the subtree.
void QuickSearchPanel::reloadRows(bool selectFirst)
{
    m_results->clear();
    const QColor tint = ThemeManager::shared().currentTheme()->directoryColor();
    for (const FileItem& item : m_controller.filteredItems()) {
        const QString name = PathCodec::displayText(item.name());
        new QListWidgetItem(ListIcons::icon(item, tint), item.isDirectory() ? name + QLatin1Char('/') : name,
                            m_results);
    }
    if (selectFirst && m_results->count() > 0)
        m_results->setCurrentRow(0);
    m_status->setText(m_controller.statusText());
}

QString QuickSearchPanel::hintText(const QString& fullSearchKey)
{
    const QString hint = QStringLiteral("Need content or archive search? Try Full Search");
    return fullSearchKey.isEmpty() ? hint : hint + QStringLiteral(" (%1)").arg(fullSearchKey);
}

void QuickSearchPanel::chooseCurrent()
{
    m_controller.choose(m_results->currentRow());
}

bool QuickSearchPanel::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_searchField || watched == m_results) && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: chooseCurrent(); return true;
        case Qt::Key_Escape: m_controller.close(); return true;
        case Qt::Key_Down:
        case Qt::Key_Up:
            if (watched == m_searchField) {
                const int step = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down ? 1 : -1;
                m_results->setCurrentRow(
                    std::clamp(m_results->currentRow() + step, 0, m_results->count() - 1));
                return true;
            }
            break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QuickSearchPanel::closeEvent(QCloseEvent* event)
{
    m_controller.close();
    QWidget::closeEvent(event);
}

// Escape from any other control of the panel (a check box has the focus
// after a click or Tab) reaches the panel itself.
void QuickSearchPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        m_controller.close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QuickSearchPanel::showCentred()
{
    showPanelCentred(*this);
    m_searchField->setFocus();
}
