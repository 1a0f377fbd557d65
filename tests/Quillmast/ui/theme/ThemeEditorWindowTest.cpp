/*
 * Checks that edits in the theme editor take effect at once, with no step that commits them. The
 * fixture saves a copy of Paper, makes it the current theme of a shown main window and opens an
 * editor on it. A colour chosen in a well goes to the theme manager, which recolours the window
 * and writes the stored theme list; tests look at these ends separately. Save and Cancel differ
 * from closing the window only in the dismissal callback that is checked here, as Cancel takes
 * nothing back.
 */
#include "Quillmast/ui/theme/ThemeEditorWindow.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "Quillmast/ui/theme/ColorCodes.h"
#include "Quillmast/ui/theme/ColorWell.h"
#include "Quillmast/ui/theme/CustomTheme.h"
#include "Quillmast/ui/theme/CustomThemeFormat.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QPushButton>

namespace {

// A shown main window whose theme is a user's copy of Paper, and an editor
// open on that theme.
class ThemeEditorWindowTest : public test::PaneFixture
{
protected:
    ThemeEditorWindowTest()
    {
        MainWindowServices services = windowServices(m_themes, m_activities);
        // Keeps the window from asking anything or ending the process when it is closed.
        services.askToQuit
            = [](const QuitQuestion&) -> QCoro::Task<QuitAnswer> { co_return QuitAnswer::keepRunning; };
        services.terminate = [] {};
        m_window = std::make_unique<MainWindow>(services);
        m_window->show();
        QCoro::waitFor(m_window->dualPaneController().controller().loadListings());
        m_theme = CustomTheme::basedOn(QStringLiteral("Paper Copy"),
                                       *BuiltInThemes::make(QStringLiteral("paper")));
        // Saved before it is selected, because setTheme() finds a theme by an id the manager
        // already knows.
        m_themes.saveCustomTheme(m_theme);
        m_themes.setTheme(m_theme.id);
        // The callback only counts, so a test can tell a dismissal from a plain close.
        m_editor = new ThemeEditorWindow(m_theme, m_themes, [this] { ++m_dismissals; });
        m_editor->show();
        QCoreApplication::processEvents();
    }

    // The QPointer is null if the editor has already been destroyed, and deleting null does
    // nothing. Deleting here also ends the editor while the manager it refers to is still alive.
    ~ThemeEditorWindowTest() override { delete m_editor.data(); }

    // Reads the pixel the user would see in the left pane, after pending repaints have run.
    QRgb paneBackground() const
    {
        QCoreApplication::processEvents();
        const QWidget* viewport = m_window->dualPaneController().leftPaneController().tableView()->viewport();
        const QImage image = m_window->grab().toImage();
        return image
            .pixelColor(
                viewport->mapTo(m_window.get(), QPoint(viewport->width() / 2, viewport->height() - 4)))
            .rgb();
    }

    ThemeRecord storedTheme() const
    {
        // Reads the saved bytes instead of asking the manager, so it proves that a change was
        // stored. The constructor's save makes sure the key is there.
        const auto stored = CustomThemeFormat::decodeList(*m_defaults.data(QStringLiteral("customThemes")));
        // An ASSERT cannot be used in a function that returns a value, so a wrong count is
        // reported and the test goes on.
        EXPECT_TRUE(stored && stored->size() == 1);
        return stored->value(0);
    }

    test::ScopedHome m_home;
    ThemeManager m_themes{m_defaults, m_center};
    ActivityManager m_activities{m_clock};
    // Declared after the managers so that it goes away before they do.
    std::unique_ptr<MainWindow> m_window;
    ThemeRecord m_theme;
    QPointer<ThemeEditorWindow> m_editor;
    int m_dismissals = 0;
};

TEST_F(ThemeEditorWindowTest, OneWellPerColourInAWindowOfItsOwn)
{
    EXPECT_EQ(m_editor->windowTitle(), QStringLiteral("Edit Theme: Paper Copy"));
    EXPECT_EQ(m_editor->size(), QSize(420, 520));
    EXPECT_EQ(m_editor->minimumSize(), QSize(380, 400));
    EXPECT_TRUE(m_editor->isWindow());
    const QList<CustomThemeColorProperty> properties = allCustomThemeColorProperties();
    // The loop below indexes the list up to 15 and relies on this count.
    ASSERT_EQ(properties.size(), 16);
    for (int tag = 0; tag < 16; ++tag) {
        ColorWell* well = m_editor->colorWell(properties.at(tag));
        ASSERT_TRUE(well);
        // The tag is the position of the property in allCustomThemeColorProperties(), so
        // reordering that list changes the tags too.
        EXPECT_EQ(well->property("tag").toInt(), tag);
        EXPECT_EQ(ColorCodes::hexString(well->color()), CustomTheme::colorHex(m_theme, properties.at(tag)));
    }
    // The minimum size must really be reachable; contents that need more room would hold the
    // window larger.
    m_editor->resize(380, 400);
    EXPECT_EQ(m_editor->size(), QSize(380, 400));
}

TEST_F(ThemeEditorWindowTest, AColourChangeRecoloursTheWindowAndIsStoredAtOnce)
{
    const QColor chosen(0x12, 0x34, 0x56);
    // One choice is followed to three places: the painted pane, the stored record and the
    // manager's current theme.
    m_editor->colorWell(CustomThemeColorProperty::background)->chooseColor(chosen);
    EXPECT_EQ(paneBackground(), chosen.rgb());
    EXPECT_EQ(CustomTheme::colorHex(storedTheme(), CustomThemeColorProperty::background),
              QStringLiteral("123456"));
    EXPECT_EQ(m_themes.currentTheme()->backgroundColor().rgb(), chosen.rgb());
}

TEST_F(ThemeEditorWindowTest, CancelKeepsWhatWasChangedAndDismisses)
{
    m_editor->colorWell(CustomThemeColorProperty::directory)->chooseColor(QColor(0xAB, 0xCD, 0xEF));
    m_editor->cancelButton()->click();
    EXPECT_EQ(m_dismissals, 1);
    // The editor may be destroyed or just hidden after a dismissal; either is accepted.
    EXPECT_TRUE(!m_editor || !m_editor->isVisible());
    // The colour chosen before Cancel is still stored, so cancelling does not undo edits.
    EXPECT_EQ(CustomTheme::colorHex(storedTheme(), CustomThemeColorProperty::directory),
              QStringLiteral("ABCDEF"));
    EXPECT_EQ(m_themes.currentTheme()->directoryColor(), QColor(0xAB, 0xCD, 0xEF));
}

TEST_F(ThemeEditorWindowTest, SaveDismissesAndTheCloseButtonDoesNot)
{
    m_editor->close();
    EXPECT_EQ(m_dismissals, 0);
    // The closed editor may be gone, so Save is tried on a new one. The count is still 0, and the
    // 1 below comes from Save alone.
    m_editor = new ThemeEditorWindow(m_theme, m_themes, [this] { ++m_dismissals; });
    m_editor->saveButton()->click();
    EXPECT_EQ(m_dismissals, 1);
}

TEST_F(ThemeEditorWindowTest, ResetToBaseTakesModernsColoursAndKeepsTheTheme)
{
    m_editor->resetButton()->click();
    // Copied under the palette in force now, which gives Modern's system colours the same codes
    // the reset should have stored. The name is not compared.
    const ThemeRecord modern
        = CustomTheme::basedOn(QStringLiteral("x"), *BuiltInThemes::make(BuiltInThemes::modernId));
    const ThemeRecord stored = storedTheme();
    EXPECT_EQ(stored.id, m_theme.id);
    EXPECT_EQ(stored.name, QStringLiteral("Paper Copy"));
    for (const CustomThemeColorProperty property : allCustomThemeColorProperties()) {
        EXPECT_EQ(CustomTheme::colorHex(stored, property), CustomTheme::colorHex(modern, property));
        // The wells have to follow the reset too, or the editor would show colours the theme no
        // longer has.
        EXPECT_EQ(ColorCodes::hexString(m_editor->colorWell(property)->color()),
                  CustomTheme::colorHex(modern, property));
    }
    EXPECT_EQ(m_themes.currentTheme()->id(), m_theme.id);
    // Compares only whether there is an alternate row colour, not which one it is.
    EXPECT_EQ(stored.alternateRow.has_value(), m_theme.alternateRow.has_value());
}

}  // namespace
