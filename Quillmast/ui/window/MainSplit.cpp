/*
 * Keeps the widths of the sidebar and the preview in a three-part splitter, while the panes take
 * what is left. A resize of the splitter leads through eventFilter() to placeSidebarDivider(),
 * which puts the sidebar back at its stored width. A drag goes the other way, through onMoved()
 * into the user defaults.
 */
#include "Quillmast/ui/window/MainSplit.h"

#include "Quillmast/model/window/SplitLayout.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QEvent>
#include <QSplitter>

#include <algorithm>
#include <cmath>

MainSplit::MainSplit(UserDefaults& defaults, Shown shown, QWidget* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_shown(std::move(shown))
    , m_split(new QSplitter(Qt::Horizontal, parent))
{
    m_split->setObjectName(SplitLayout::mainSplitId);
    m_split->setHandleWidth(1);
    m_split->installEventFilter(this);
    connect(m_split, &QSplitter::splitterMoved, this, [this](int, int index) { onMoved(index); });
}

// The order is fixed: sidebar 0, panes 1, preview 2. The rest of the class reads sizes and
// dividers by these indexes.
void MainSplit::addPanels(QWidget* sidebar, QWidget* panes, QWidget* preview)
{
    for (QWidget* panel : {sidebar, panes, preview})
        m_split->addWidget(panel);
    for (int index = 0; index < m_split->count(); ++index)
        m_split->setCollapsible(index, SplitLayout::canCollapse(SplitLayout::mainSplitId, index, 3));
    // A wider window widens the panes; the sidebar keeps its width.
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setStretchFactor(2, 0);
}

void MainSplit::replaceSidebar()
{
    // Without this the unchanged width would make placeSidebarDivider() return early.
    m_hasPlacedSidebar = false;
    placeSidebarDivider();
}

void MainSplit::placeSidebarDivider()
{
    const int width = m_split->width();
    if (width <= 0 || !m_shown.sidebar())
        return;
    if (m_hasPlacedSidebar && width == m_lastWidth)
        return;
    m_hasPlacedSidebar = true;
    setSidebarAndPreview(int(std::lround(SplitLayout::sidebarWidth(m_defaults))), m_split->sizes().value(2));
}

void MainSplit::moveSidebarDivider(int width)
{
    setSidebarAndPreview(width, m_split->sizes().value(2));
}

void MainSplit::placePreview(int width)
{
    setSidebarAndPreview(m_split->sizes().value(0), width);
}

void MainSplit::setSidebarAndPreview(int sidebar, int preview)
{
    const int total = m_split->width();
    // onMoved() stores a sidebar width only while the splitter still has this width.
    m_lastWidth = total;
    // With 1200 in all, a sidebar of 200 and a preview of 300 leave 700 for the panes; never less
    // than 0.
    m_split->setSizes({sidebar, std::max(0, total - sidebar - preview), preview});
}

void MainSplit::onMoved(int index)
{
    const QList<int> sizes = m_split->sizes();
    // The preview has a width of its own whether or not the sidebar was placed.
    if (index == 2 && m_shown.preview() && sizes.value(2) > 0) {
        m_defaults.set(SplitLayout::previewWidthKey, double(sizes.value(2)));
        return;
    }
    // Only a drag moves a divider here; window resizes and placements do not.
    if (!m_hasPlacedSidebar || m_split->width() != m_lastWidth)
        return;
    // Width 0 means collapsed and is not stored, so the last useful width stays remembered.
    if (index == 1 && m_shown.sidebar() && sizes.value(0) > 0)
        m_defaults.set(SplitLayout::sidebarWidthKey, double(sizes.value(0)));
}

bool MainSplit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_split && event->type() == QEvent::Resize)
        placeSidebarDivider();
    return QObject::eventFilter(watched, event);
}
