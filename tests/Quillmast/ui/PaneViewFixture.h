#pragma once

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/columns/ColumnConfiguration.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/paneview/ThumbnailCache.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QImage>

namespace test {

// Pane views over real local folders, with private columns, folder sizes,
// theme and defaults; what they tell the user goes to a scripted prompter. Folders named "<word>-<bytes>"
// measure as that many bytes, so size tests need no large files.
class PaneViewFixture : public PaneFixture
{
protected:
    PaneViewServices viewServices();
    // A pane listing folder, already listed.
    std::unique_ptr<PaneManager> listedPane(const QString& folder, PaneSide side = PaneSide::left);
    // A shown view of pane whose rows match the pane's.
    std::unique_ptr<PaneViewController> shownView(PaneManager& pane, QSize size = QSize(900, 400));
    // Runs queued calls until the view's rows match its pane's.
    static bool waitForRows(PaneViewController& view);
    // The text of a cell by column, or empty when the column is not built.
    static QString cellText(PaneViewController& view, int row, FileColumn column);
    // The row showing the item named name, or -1.
    static int rowNamed(PaneViewController& view, const QString& name);

    ColumnConfiguration m_columns{m_defaults, m_center};
    ActivityManager m_activities{m_clock};
    FolderSizeCache m_folderSizes{m_center, m_clock, m_activities, &PaneViewFixture::sizeFromName};
    ThemeManager m_themes;
    TempDir m_thumbnailRoot;
    ThumbnailCache m_thumbnails{m_thumbnailRoot.path()};
    ScriptedPrompter m_prompter;
    WindowContext m_context{.prompter = &m_prompter};

private:
    static qint64 sizeFromName(const QString& path);
};

// Whether two colours differ by at most tolerance in each channel.
bool near(const QColor& a, const QColor& b, int tolerance = 3);
// a over b at opacity.
QColor blend(const QColor& a, const QColor& b, double opacity);

}  // namespace test
