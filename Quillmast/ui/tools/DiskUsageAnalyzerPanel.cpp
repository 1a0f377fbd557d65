/*
 * Shows the entries of one folder with their sizes and shares, and lets the user filter, sort,
 * drill down or send a folder to the pane. analyze() empties the old state and starts a scan,
 * whose signals later reach scanFinished() or scanFailed(). The result is kept in m_items;
 * applyFilterAndSort() derives m_filteredItems from it and refills the table. Table row n
 * therefore stands for m_filteredItems.at(n), and the click handlers depend on that match.
 * Filtering and sorting work on the stored items and start no new scan.
 */
#include "Quillmast/ui/tools/DiskUsageAnalyzerPanel.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/diskusage/DiskUsageAnalysis.h"
#include "Quillmast/model/diskusage/DiskUsageTargets.h"
#include "Quillmast/ui/pane/LinkEmblem.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/platform/AppPaths.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using Key = DiskUsageListing::SortKey;

// One table column. Its index in kColumns is the logical section that sortClicked() receives.
// Key::none marks a header that leaves the sort as it is, and startsAscending is the direction
// used when the key is newly chosen.
struct Column
{
    const char* title;
    int width;
    Key key;
    bool startsAscending;
};

// Size and % share Key::size, because shares of one fixed total rank the same way as the sizes.
// Clicking one after the other therefore flips the direction instead of choosing a new key.
// fillRow(), setupTableColumns() and sortClicked() use these positions as plain numbers, so a new
// order here must be carried over there.
constexpr Column kColumns[] = {
    {"", 24, Key::none, true},  {"Name", 250, Key::name, true}, {"Size", 80, Key::size, false},
    {"Usage", 150, Key::none, true}, {"%", 50, Key::size, false},
};
constexpr int kColumnCount = int(std::size(kColumns));
constexpr int kPercentColumn = 4;

// A rounded track with the entry's share of the folder filled in.
class UsageBar : public QWidget
{
public:
    // The clamp keeps the fill inside its track: 1.2 is held as 1.0, and barColor() sees the held
    // value too.
    explicit UsageBar(double fraction)
        : m_fraction(std::clamp(fraction, 0.0, 1.0))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // An 8 pixel high track, centred, with 4 pixels free on each side: in a 150 by 22 widget
        // it is 142 wide and starts at y = 7. The max() keeps the width from going negative in a
        // very narrow column.
        const QRectF track(4, (height() - 8) / 2.0, std::max(0, width() - 8), 8);
        painter.setBrush(systemColor(SystemColor::tertiaryLabel));
        painter.drawRoundedRect(track, 3, 3);
        // The fill is a shortened copy of the track, so both share the left edge and the height;
        // at 0.5 a 142 wide track gets a 71 wide fill.
        QRectF fill = track;
        fill.setWidth(track.width() * m_fraction);
        painter.setBrush(colour());
        painter.drawRoundedRect(fill, 3, 3);
    }

private:
    QColor colour() const
    {
        switch (DiskUsageListing::barColor(m_fraction)) {
        case DiskUsageListing::BarColor::red: return systemColor(SystemColor::systemRed);
        case DiskUsageListing::BarColor::orange: return systemColor(SystemColor::systemOrange);
        case DiskUsageListing::BarColor::yellow: return systemColor(SystemColor::systemYellow);
        // Blue leaves the switch for the last return, which also serves as the default.
        case DiskUsageListing::BarColor::blue: break;
        }
        return systemColor(SystemColor::systemBlue);
    }

    double m_fraction;
};

QTableWidgetItem* textCell(const QString& text, Qt::Alignment alignment, bool bold = false)
{
    auto* item = new QTableWidgetItem(text);
    // Leaves out Qt::ItemIsEditable, so the cell can be selected but not changed.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    if (bold) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
    return item;
}

// Returned without a parent; setupUI() puts it into a layout of the panel, which then owns it.
QLabel* secondaryLabel()
{
    auto* label = new QLabel;
    QFont small = label->font();
    small.setPointSize(11);
    label->setFont(small);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, systemColor(SystemColor::secondaryLabel));
    label->setPalette(palette);
    return label;
}

// Cuts the path at its last slash: "/a/b" gives "/a". With the only slash at index 0, as in "/a",
// or with none, the answer is "/", so the result is never empty.
QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

}  // namespace

// setupUI() runs first because populateVolumePopup() and the signal handlers use the widgets it
// creates. No scan starts here; the table stays empty until analyze() is called.
DiskUsageAnalyzerPanel::DiskUsageAnalyzerPanel(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_analysis(new DiskUsageAnalysis(this))
{
    setWindowTitle(QStringLiteral("Disk Usage Analyzer"));
    resize(700, 500);
    setMinimumSize(500, 300);
    setupUI();
    populateVolumePopup();
    connect(m_analysis, &DiskUsageAnalysis::progressed, this, [this](quint64 walked) {
        m_statusLabel->setText(QStringLiteral("Scanning... %1 items").arg(walked));
    });
    connect(m_analysis, &DiskUsageAnalysis::finished, this, &DiskUsageAnalyzerPanel::scanFinished);
    connect(m_analysis, &DiskUsageAnalysis::failed, this, &DiskUsageAnalyzerPanel::scanFailed);
}

DiskUsageAnalyzerPanel::~DiskUsageAnalyzerPanel() = default;

void DiskUsageAnalyzerPanel::setupUI()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 8);
    layout->setSpacing(8);

    auto* first = new QHBoxLayout;
    first->addWidget(new QLabel(QStringLiteral("Analyze:")));
    first->addSpacing(8);
    m_volumePopup = new QComboBox;
    m_volumePopup->setMinimumWidth(150);
    first->addWidget(m_volumePopup);
    first->addSpacing(10);
    m_spinner = new QProgressBar;
    // Equal minimum and maximum put a QProgressBar into its busy state, as the number of items is
    // not known while a scan runs.
    m_spinner->setRange(0, 0);
    m_spinner->setFixedSize(60, 10);
    m_spinner->setTextVisible(false);
    m_spinner->hide();
    first->addWidget(m_spinner);
    first->addSpacing(10);
    m_pathLabel = secondaryLabel();
    // A folder name may contain text that QLabel would otherwise take for rich text.
    m_pathLabel->setTextFormat(Qt::PlainText);
    m_pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    first->addWidget(m_pathLabel, 1);
    layout->addLayout(first);

    auto* second = new QHBoxLayout;
    m_searchField = new QLineEdit;
    m_searchField->setFixedWidth(180);
    m_searchField->setPlaceholderText(QStringLiteral("Filter..."));
    m_searchField->setClearButtonEnabled(true);
    m_refreshButton = new QPushButton;
    m_refreshButton->setIcon(
        QIcon::fromTheme(QStringLiteral("view-refresh"), style()->standardIcon(QStyle::SP_BrowserReload)));
    m_refreshButton->setAccessibleName(QStringLiteral("Refresh"));
    m_refreshButton->setToolTip(QStringLiteral("Rescan directory"));
    m_refreshButton->setFixedWidth(32);
    m_openInPaneButton = new QPushButton(QStringLiteral("Show in Pane"));
    m_openInPaneButton->setEnabled(false);
    second->addWidget(m_searchField);
    second->addStretch();
    second->addWidget(m_refreshButton);
    second->addSpacing(10);
    second->addWidget(m_openInPaneButton);
    layout->addLayout(second);
    layout->addSpacing(2);

    m_table = new QTableWidget(0, kColumnCount);
    setupTableColumns();
    layout->addWidget(m_table, 1);

    m_statusLabel = secondaryLabel();
    m_statusLabel->setContentsMargins(2, 0, 2, 0);
    m_statusLabel->setFixedHeight(16);
    layout->addWidget(m_statusLabel);

    // activated fires only on a choice by the user. With currentIndexChanged, the
    // setCurrentIndex() call in updateVolumePopupSelection() could start another scan from within
    // analyze().
    connect(m_volumePopup, &QComboBox::activated, this, &DiskUsageAnalyzerPanel::volumeSelected);
    connect(m_searchField, &QLineEdit::textChanged, this, [this] {
        applyFilterAndSort();
        updateStatusLabel();
    });
    connect(m_refreshButton, &QPushButton::clicked, this, [this] {
        // The path is empty until the first analyze(), so Refresh does nothing before then.
        if (!m_currentPath.isEmpty())
            analyze(m_currentPath);
    });
    connect(m_openInPaneButton, &QPushButton::clicked, this, &DiskUsageAnalyzerPanel::openInPaneClicked);
    connect(m_table, &QTableWidget::itemSelectionChanged, this,
            [this] { m_openInPaneButton->setEnabled(!m_table->selectedItems().isEmpty()); });
    connect(m_table, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { tableDoubleClicked(row); });
}

void DiskUsageAnalyzerPanel::setupTableColumns()
{
    QStringList titles;
    for (const Column& column : kColumns)
        titles.append(QString::fromLatin1(column.title));
    m_table->setHorizontalHeaderLabels(titles);
    QHeaderView* header = m_table->horizontalHeader();
    // The icon column is only 24 wide, so the header's minimum has to allow that.
    header->setMinimumSectionSize(24);
    for (int i = 0; i < kColumnCount; ++i)
        m_table->setColumnWidth(i, kColumns[i].width);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    // Dragging a header changes only its visual place; the logical index stays, so sortClicked()
    // and fillRow() still address the right column.
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Must agree with the initial m_sortKey (size) and m_ascending (false), since the indicator
    // does not follow those fields by itself.
    header->setSortIndicator(2, Qt::DescendingOrder);
    header->setHighlightSections(false);
    connect(header, &QHeaderView::sectionClicked, this, &DiskUsageAnalyzerPanel::sortClicked);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(22);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->setIconSize(QSize(16, 16));
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void DiskUsageAnalyzerPanel::populateVolumePopup()
{
    m_volumePopup->clear();
    // Current Folder carries an empty but valid string, while a separator carries no data at all;
    // volumeSelected() tells them apart by that.
    m_volumePopup->addItem(QStringLiteral("Current Folder"), QString());
    m_volumePopup->insertSeparator(m_volumePopup->count());
    const QIcon drive = QIcon::fromTheme(QStringLiteral("drive-harddisk"), style()->standardIcon(QStyle::SP_DriveHDIcon));
    // Only the visible title goes through DisplayName; the path in the item data stays as it is,
    // because it is what gets scanned.
    for (const DiskUsageVolume& volume : DiskUsageTargets::currentVolumes())
        m_volumePopup->addItem(drive, DisplayName::shown(volume.title), volume.path);
    m_volumePopup->insertSeparator(m_volumePopup->count());
    m_volumePopup->addItem(QIcon::fromTheme(QStringLiteral("user-home"), style()->standardIcon(QStyle::SP_DirHomeIcon)),
                           QStringLiteral("Home Folder"), AppPaths::homeDir());
}

// Separators are collected as empty strings, so that positions in targets equal popup indexes.
// When no target is found for the path, index 0, Current Folder, is selected.
void DiskUsageAnalyzerPanel::updateVolumePopupSelection(const QString& path)
{
    QStringList targets;
    for (int i = 0; i < m_volumePopup->count(); ++i)
        targets.append(m_volumePopup->itemData(i).toString());
    m_volumePopup->setCurrentIndex(int(DiskUsageTargets::selectedTarget(targets, path).value_or(0)));
}

// An entry without data is ignored and one with a path is scanned. The empty path of Current
// Folder scans m_currentPath again, or does nothing if there has been no scan yet.
void DiskUsageAnalyzerPanel::volumeSelected(int index)
{
    const QVariant value = m_volumePopup->itemData(index);
    if (!value.isValid())
        return;
    const QString path = value.toString();
    if (!path.isEmpty())
        analyze(path);
    else if (!m_currentPath.isEmpty())
        analyze(m_currentPath);
}

bool DiskUsageAnalyzerPanel::isScanning() const
{
    return m_analysis->isScanning();
}

void DiskUsageAnalyzerPanel::analyze(const QString& path)
{
    m_currentPath = path;
    setWindowTitle(DiskUsageListing::title(path));
    m_pathLabel->setText(DisplayName::shown(path));
    m_pathLabel->setToolTip(DisplayName::shown(path));
    updateVolumePopupSelection(path);
    m_spinner->show();
    m_statusLabel->setText(QStringLiteral("Scanning..."));
    // Both lists and the rows are emptied together, since the handlers look up m_filteredItems by
    // table row. start() comes last, so that whatever it signals meets the cleared state and is
    // not overwritten here.
    m_items.clear();
    m_filteredItems.clear();
    m_totalSize = 0;
    m_table->setRowCount(0);
    m_analysis->start(path);
}

// The total must be set before the rows are filled, because fillRow() divides by it. Text left in
// the filter field applies to the new folder as well.
void DiskUsageAnalyzerPanel::scanFinished(const DiskUsageScan::Result& result)
{
    m_items = result.items;
    m_totalSize = result.totalSize;
    applyFilterAndSort();
    m_spinner->hide();
    updateStatusLabel();
}

// analyze() has already emptied the table. m_currentPath is kept, so Refresh can try the same
// folder again.
void DiskUsageAnalyzerPanel::scanFailed()
{
    m_spinner->hide();
    m_statusLabel->setText(QStringLiteral("Could not read directory"));
}

void DiskUsageAnalyzerPanel::closeEvent(QCloseEvent* event)
{
    m_analysis->cancel();
    // Hidden here so that a window shown again after a cancelled scan does not come back with its
    // spinner running.
    m_spinner->hide();
    QWidget::closeEvent(event);
}

// A click on the current key flips the direction; a new key starts in its own. From size
// descending, Name gives ascending, Name again descending, and Size then returns to size
// descending.
void DiskUsageAnalyzerPanel::sortClicked(int column)
{
    const Column& chosen = kColumns[column];
    if (chosen.key != Key::none) {
        if (chosen.key == m_sortKey)
            m_ascending = !m_ascending;
        else {
            m_sortKey = chosen.key;
            m_ascending = chosen.startsAscending;
        }
    }
    // The header moves its indicator to whichever section was clicked, so it is set again here.
    // After a click on the icon or Usage column it goes back to Name or Size; % keeps it when
    // clicked, although it shares its key with Size.
    const int shown = column == kPercentColumn ? column : (m_sortKey == Key::name ? 1 : 2);
    m_table->horizontalHeader()->setSortIndicator(shown, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    applyFilterAndSort();
}

// Starts from m_items each time, so entries return when the filter text is shortened. The
// selection is cleared because a row may now hold another entry, and that also disables Show in
// Pane.
void DiskUsageAnalyzerPanel::applyFilterAndSort()
{
    m_filteredItems = DiskUsageListing::filtered(m_items, m_searchField->text());
    DiskUsageListing::sort(m_filteredItems, m_sortKey, m_ascending);
    // Painting is held back until all rows are filled, instead of following each cell.
    m_table->setUpdatesEnabled(false);
    m_table->clearSelection();
    m_table->setRowCount(int(m_filteredItems.size()));
    for (int row = 0; row < m_filteredItems.size(); ++row)
        fillRow(row, m_filteredItems.at(row));
    m_table->setUpdatesEnabled(true);
}

// The table owns the items and the bar, and replaces those of an earlier fill, so a row can be
// filled again without removing anything first.
void DiskUsageAnalyzerPanel::fillRow(int row, const DiskUsageItem& item)
{
    const double fraction = DiskUsageListing::fraction(item.size, m_totalSize);
    auto* icon = new QTableWidgetItem(iconOf(item), QString());
    icon->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    m_table->setItem(row, 0, icon);
    m_table->setItem(row, 1, textCell(DisplayName::shown(item.name), Qt::AlignLeft, item.isDirectory));
    m_table->setItem(row, 2, textCell(formatByteCount(qint64(item.size)), Qt::AlignRight));
    m_table->setItem(row, 3, new QTableWidgetItem);
    m_table->setCellWidget(row, 3, new UsageBar(fraction));
    m_table->setItem(row, 4, textCell(DiskUsageListing::percentText(fraction), Qt::AlignRight));
}

// The type comes from the name's extension alone, so no file is opened for its icon.
QIcon DiskUsageAnalyzerPanel::iconOf(const DiskUsageItem& item)
{
    static const QMimeDatabase mimes;
    const QString type = item.isDirectory ? QStringLiteral("inode/directory")
                                          : mimes.mimeTypeForFile(item.name, QMimeDatabase::MatchExtension).name();
    // The cache is keyed by MIME type, so a thousand files of one type cost one theme lookup. It
    // holds the plain icon; the link emblem is added on the way out, which lets links and ordinary
    // files share an entry.
    const auto cached = m_icons.constFind(type);
    if (cached != m_icons.constEnd())
        return item.isSymlink ? LinkEmblem::over(*cached) : *cached;
    const QMimeType mime = mimes.mimeTypeForName(type);
    const QIcon fallback = style()->standardIcon(item.isDirectory ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    // Tries the type's own icon, then its generic one, then the style's file or folder picture.
    const QIcon icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), fallback));
    m_icons.insert(type, icon);
    return item.isSymlink ? LinkEmblem::over(icon) : icon;
}

void DiskUsageAnalyzerPanel::updateStatusLabel()
{
    // The last argument follows the search text and not the counts, so a filter that hides nothing
    // still counts as a filter.
    m_statusLabel->setText(DiskUsageListing::statusLine(m_filteredItems.size(), m_items.size(), m_totalSize,
                                                        !m_searchField->text().isEmpty()));
}

void DiskUsageAnalyzerPanel::navigate(const QString& folder) const
{
    // Calling an empty std::function throws, so without a handler this does nothing.
    if (m_onNavigate)
        m_onNavigate(folder);
}

// Selection is a single row, so the first selected item gives the row. A folder is shown itself, a
// file through the folder that holds it.
void DiskUsageAnalyzerPanel::openInPaneClicked()
{
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    if (selected.isEmpty() || selected.first()->row() >= m_filteredItems.size())
        return;
    const DiskUsageItem& item = m_filteredItems.at(selected.first()->row());
    navigate(item.isDirectory ? item.path : parentOf(item.path));
}

void DiskUsageAnalyzerPanel::tableDoubleClicked(int row)
{
    if (row < 0 || row >= m_filteredItems.size())
        return;
    // A copy, not a reference: analyze() clears m_filteredItems before it passes the path to the
    // scan, which would leave a reference into the list dangling.
    const DiskUsageItem item = m_filteredItems.at(row);
    if (item.isDirectory)
        analyze(item.path);
    else
        navigate(parentOf(item.path));
}
