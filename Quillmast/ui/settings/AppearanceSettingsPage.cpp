/*
 * Builds the settings page for themes, the active pane's border, the split, the list's font and
 * row height, and hosts the terminal's appearance rows. Handlers hand theme choices to the theme
 * manager and write the other values to the user defaults, then post a notification so that
 * observers can read them again. Alerts, the font panel and the theme editor answer later, through
 * a coroutine or a callback, so that code holds a guarded pointer to the page. The constructor
 * fills in missing services before it builds the rows, because the rows already use them.
 */
#include "Quillmast/ui/settings/AppearanceSettingsPage.h"

#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/panecommands/ListAppearanceCommands.h"
#include "Quillmast/model/paneview/ListViewSettings.h"
#include "Quillmast/model/terminal/TerminalConfig.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "Quillmast/ui/settings/FontFamilyPopup.h"
#include "Quillmast/ui/settings/SettingsPageParts.h"
#include "Quillmast/ui/settings/TerminalAppearanceSection.h"
#include "Quillmast/ui/theme/ColorCodes.h"
#include "Quillmast/ui/theme/ColorWell.h"
#include "Quillmast/ui/theme/CustomTheme.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeEditorWindow.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

using namespace settingsparts;

namespace {

// Cuts spaces and tabs from both ends and leaves other white space, such as a line break, in
// place. Text made of blanks alone moves start up to end and gives an empty string, which
// createNewTheme() treats as no name.
QString trimmedSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start);
}

}  // namespace

// The replaceable services get desktop defaults here when they are unset, and later code calls
// them without a check. The notification centre, the defaults and the prompter's context have no
// such fallback and must be supplied by the caller.
AppearanceSettingsPage::AppearanceSettingsPage(AppearanceSettingsServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    if (!m_services.themes)
        m_services.themes = &ThemeManager::shared();
    if (!m_services.schedule) {
        m_services.schedule
            = [](std::chrono::milliseconds delay, QObject* context, std::function<void()> work) {
                  // The context object cancels the timer: work does not run once the context has
                  // been destroyed.
                  QTimer::singleShot(delay, context, std::move(work));
              };
    }
    if (!m_services.openFolder)
        m_services.openFolder
            = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    if (!m_services.isFamilyInstalled)
        m_services.isFamilyInstalled
            = [](const QString& family) { return QFontDatabase::families().contains(family); };
    if (!m_services.showFontPanel) {
        m_services.showFontPanel
            = [](QWidget* parent, const QFont& font, std::function<void(const QFont&)> chosen) {
                  // The panel is shown without blocking and deletes itself when closed. The
                  // callback runs when the user accepts a font; a cancelled panel does not call
                  // it.
                  auto* dialog = new QFontDialog(font, parent);
                  dialog->setAttribute(Qt::WA_DeleteOnClose);
                  QObject::connect(dialog, &QFontDialog::fontSelected, dialog, std::move(chosen));
                  dialog->show();
                  dialog->raise();
              };
    }
    if (!m_services.chooseProfile) {
        m_services.chooseProfile = [](QWidget* parent, std::function<void(const QString&)> chosen) {
            auto* dialog = new QFileDialog(
                parent, QStringLiteral("Choose a Terminal.app .terminal profile to import its colors."));
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setFileMode(QFileDialog::ExistingFile);
            dialog->setNameFilter(QStringLiteral("Terminal profiles (*.terminal)"));
            QObject::connect(dialog, &QFileDialog::fileSelected, dialog, std::move(chosen));
            // open() returns at once, so the chosen path arrives through the callback and not as a
            // result.
            dialog->open();
        };
    }

    // Has to exist before buildContent(), which asks it to add its rows and connects its font
    // popup.
    m_terminal = new TerminalAppearanceSection(m_services, this);
    auto* scroll = new QScrollArea;
    // The content is built without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(buildContent());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // The theme also changes from the menus and keys while the page is up.
    m_services.app.notifications->addObserver(this, ThemeManager::themeDidChangeNotification, nullptr,
                                              [this](const Notification&) { refreshThemePopup(); });
}

// The centre holds a callback that captures this page. Without the removal, the next theme change
// would call into a deleted object, so the centre has to outlive the page.
AppearanceSettingsPage::~AppearanceSettingsPage()
{
    m_services.app.notifications->removeObservers(this);
}

QComboBox* AppearanceSettingsPage::themePopup() const
{
    return m_themePopup;
}

ColorWell* AppearanceSettingsPage::paneBorderColorWell() const
{
    return m_paneBorderColorWell;
}

QComboBox* AppearanceSettingsPage::fontPopup() const
{
    return m_fontPopup;
}

// Null until an editor has been opened, and again after that editor's callback has run.
ThemeEditorWindow* AppearanceSettingsPage::themeEditor() const
{
    return m_themeEditor;
}

// --- building ---

QWidget* AppearanceSettingsPage::buildContent()
{
    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->setAlignment(Qt::AlignTop);
    page->setSpacing(10);
    page->setContentsMargins(20, 20, 20, 20);
    addThemeRows(page);
    addPaneRows(page);
    addListRows(page);
    auto* separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    page->addSpacing(10);
    page->addWidget(separator);
    page->addSpacing(2);
    m_terminal->addRows(page);
    // The terminal's font popup is handled by the page and not by its section, because both font
    // popups share the one font panel target kept here.
    connect(m_terminal->fontPopup(), &QComboBox::activated, this,
            &AppearanceSettingsPage::terminalFontFamilyChanged);
    return content;
}

// Finds a label by its object name, the tag written as text: 1001 belongs to the font size and
// 1002 to the row height. The result is null when there is no such child, which the callers check.
QLabel* AppearanceSettingsPage::valueLabel(int tag) const
{
    return findChild<QLabel*>(QString::number(tag));
}

void AppearanceSettingsPage::addThemeRows(QVBoxLayout* page)
{
    m_themePopup = popup(ThemeManager::selectedThemeKey, 200);
    refreshThemePopup();
    connect(m_themePopup, &QComboBox::activated, this, &AppearanceSettingsPage::themeChanged);
    QHBoxLayout* line = row(page, QStringLiteral("Theme:"), m_themePopup);
    // Adds one button to the theme row. An empty tip sets no tooltip, and a width of 0 leaves the
    // button its natural size.
    const auto button = [this, line](const QString& title, const QString& tip, int width, auto action) {
        auto* pushButton = new QPushButton(title);
        pushButton->setObjectName(title);
        if (!tip.isEmpty())
            pushButton->setToolTip(tip);
        if (width > 0)
            pushButton->setFixedWidth(width);
        connect(pushButton, &QPushButton::clicked, this, action);
        // Inserting before the line's last item keeps that item at the end and puts the buttons in
        // the order of the calls below.
        line->insertWidget(line->count() - 1, pushButton);
        return pushButton;
    };
    button(QStringLiteral("Edit..."), QString(), 0, [this] { editThemeColors(); });
    button(QStringLiteral("+"), QStringLiteral("Create new custom theme based on current"), 28,
           [this] { createNewTheme(); });
    button(QStringLiteral("−"), QStringLiteral("Delete custom theme"), 28, [this] { deleteCurrentTheme(); });
    button(QStringLiteral("Themes Folder…"),
           QStringLiteral("Open ") + ThemeManager::themesDirectory()
               + QStringLiteral(". Drop *.json files there to add themes; click Reload after editing."),
           0, [this] { revealThemesFolder(); });
    button(QStringLiteral("Reload"), QStringLiteral("Re-scan the Themes folder for *.json files"), 0,
           [this] { reloadDiskThemes(); });

    m_appearancePopup = popup(ThemeManager::appearanceOverrideKey, 200);
    m_appearancePopup->addItem(QStringLiteral("Match System"), QStringLiteral("system"));
    m_appearancePopup->addItem(QStringLiteral("Light"), QStringLiteral("light"));
    m_appearancePopup->addItem(QStringLiteral("Dark"), QStringLiteral("dark"));
    // The item data are the raw names of the override, so the same strings serve to find the
    // current row here and to read the choice back in appearanceOverrideChanged().
    m_appearancePopup->setCurrentIndex(
        m_appearancePopup->findData(toRaw(m_services.themes->appearanceOverride())));
    m_appearancePopup->setToolTip(QStringLiteral(
        "Force Light or Dark mode independent of the desktop's appearance. Themes with a fixed palette "
        "(Paper, Bridge, Cobalt, Nightjar) always use their own appearance."));
    connect(m_appearancePopup, &QComboBox::activated, this,
            &AppearanceSettingsPage::appearanceOverrideChanged);
    row(page, QStringLiteral("Appearance:"), m_appearancePopup);
}

void AppearanceSettingsPage::addPaneRows(QVBoxLayout* page)
{
    UserDefaults& defaults = *m_services.app.defaults;
    m_borderPopup = popup(ListViewSettings::activePaneBorderWidthKey, 100);
    m_borderPopup->addItem(QStringLiteral("Hidden"), 0);
    // The data are plain ints, the one type paneBorderWidthChanged() accepts.
    for (int width = 1; width <= 4; ++width)
        m_borderPopup->addItem(QString::number(width) + QStringLiteral(" px"), width);
    // A missing width counts as 2 and selects "2 px". A number outside 0 to 4, such as 7, or one
    // that cannot be converted selects the first row, Hidden. The stored value itself is not
    // changed.
    const std::optional<qint64> width
        = truncated(storedNumber(defaults, ListViewSettings::activePaneBorderWidthKey).value_or(2));
    m_borderPopup->setCurrentIndex(
        std::max(0, width && *width >= 0 && *width <= 4 ? m_borderPopup->findData(int(*width)) : 0));
    m_borderPopup->setToolTip(
        QStringLiteral("Thickness of the border marking the active pane (and the focused "
                       "sidebar/terminal). Hidden turns it off."));
    connect(m_borderPopup, &QComboBox::activated, this, &AppearanceSettingsPage::paneBorderWidthChanged);
    QHBoxLayout* line = row(page, QStringLiteral("Active pane border:"), m_borderPopup);

    m_paneBorderColorWell = new ColorWell(effectivePaneBorderColor());
    m_paneBorderColorWell->setObjectName(ListViewSettings::activePaneBorderColorKey);
    m_paneBorderColorWell->setToolTip(QStringLiteral("Border colour. Defaults to the theme's accent."));
    connect(m_paneBorderColorWell, &ColorWell::colorChanged, this,
            &AppearanceSettingsPage::paneBorderColorChanged);
    line->insertWidget(line->count() - 1, m_paneBorderColorWell);
    auto* themeColor = new QPushButton(QStringLiteral("Theme Color"));
    themeColor->setObjectName(QStringLiteral("Theme Color"));
    themeColor->setToolTip(QStringLiteral("Clear the custom colour and follow the theme's accent again."));
    connect(themeColor, &QPushButton::clicked, this, &AppearanceSettingsPage::resetPaneBorderColor);
    line->insertWidget(line->count() - 1, themeColor);

    m_emphasisCheckbox
        = new QCheckBox(QStringLiteral("Tint the active pane's path bar and dim the other pane"));
    m_emphasisCheckbox->setObjectName(ListViewSettings::emphasizeActivePaneKey);
    // Ticked when nothing is stored, so the emphasis is on by default.
    m_emphasisCheckbox->setChecked(
        defaults.boolValue(ListViewSettings::emphasizeActivePaneKey).value_or(true));
    m_emphasisCheckbox->setToolTip(
        QStringLiteral("Makes it easier to see which pane the keyboard is in. Not used "
                       "by the retro themes, whose frames already show it."));
    connect(m_emphasisCheckbox, &QCheckBox::clicked, this,
            &AppearanceSettingsPage::toggleEmphasizeActivePane);
    page->addWidget(m_emphasisCheckbox);

    m_splitPopup = popup(DualPaneController::splitOrientationKey, 200);
    m_splitPopup->addItem(QStringLiteral("Horizontal (side by side)"), QStringLiteral("horizontal"));
    m_splitPopup->addItem(QStringLiteral("Vertical (top and bottom)"), QStringLiteral("vertical"));
    // Anything but "vertical", a missing value included, shows as horizontal.
    m_splitPopup->setCurrentIndex(
        defaults.string(DualPaneController::splitOrientationKey) == QStringLiteral("vertical") ? 1 : 0);
    connect(m_splitPopup, &QComboBox::activated, this, &AppearanceSettingsPage::splitOrientationChanged);
    row(page, QStringLiteral("Split orientation:"), m_splitPopup);
}

void AppearanceSettingsPage::addListRows(QVBoxLayout* page)
{
    UserDefaults& defaults = *m_services.app.defaults;
    m_fontPopup = fontfamilypopup::make(
        fontfamilypopup::listFamilies(), ListViewSettings::listFontFamilyKey,
        defaults.string(ListViewSettings::listFontFamilyKey).value_or(fontfamilypopup::systemFamily),
        m_services.isFamilyInstalled);
    connect(m_fontPopup, &QComboBox::activated, this, &AppearanceSettingsPage::fontFamilyChanged);
    row(page, QStringLiteral("Font:"), m_fontPopup);

    // A missing size or one below 1 counts as 13. The slider takes 10 to 18, so a stored 25 puts
    // it at 18.
    const qint64 storedSize = defaults.integer(ListViewSettings::listFontSizeKey).value_or(0);
    const qint64 size = storedSize < 1 ? 13 : storedSize;
    m_fontSizeSlider = tickedSlider(10, 18, int(std::clamp<qint64>(size, 10, 18)));
    m_fontSizeSlider->setObjectName(ListViewSettings::listFontSizeKey);
    // Connected after the slider has its first value, so building the page neither writes the size
    // nor posts a notification.
    connect(m_fontSizeSlider, &QSlider::valueChanged, this, &AppearanceSettingsPage::fontSizeChanged);
    row(page, QStringLiteral("Font size:"), m_fontSizeSlider)
        ->insertWidget(2, settingsparts::valueLabel(1001, QString::number(size) + QStringLiteral(" pt")));

    // The same pattern as the font size: missing or below 1 counts as 22, and the slider is
    // limited to 18 to 32.
    const qint64 storedHeight = defaults.integer(ListViewSettings::listRowHeightKey).value_or(0);
    const qint64 height = storedHeight < 1 ? 22 : storedHeight;
    m_rowHeightSlider = tickedSlider(18, 32, int(std::clamp<qint64>(height, 18, 32)));
    m_rowHeightSlider->setObjectName(ListViewSettings::listRowHeightKey);
    connect(m_rowHeightSlider, &QSlider::valueChanged, this, &AppearanceSettingsPage::rowHeightChanged);
    row(page, QStringLiteral("Row height:"), m_rowHeightSlider)
        ->insertWidget(2, settingsparts::valueLabel(1002, QString::number(height) + QStringLiteral(" px")));
}

// --- themes ---

void AppearanceSettingsPage::refreshThemePopup()
{
    // Rebuilds the list from the manager and selects the current theme by its id. The popup is
    // connected through activated, which answers the user and not setCurrentIndex(), so a rebuild
    // caused by a theme change does not set the theme again.
    if (!m_themePopup)
        return;
    m_themePopup->clear();
    const QString current = m_services.themes->currentTheme()->id();
    for (const std::shared_ptr<const Theme>& theme : m_services.themes->availableThemes()) {
        m_themePopup->addItem(theme->name(), theme->id());
        if (theme->id() == current)
            m_themePopup->setCurrentIndex(m_themePopup->count() - 1);
    }
}

void AppearanceSettingsPage::themeChanged()
{
    // An empty popup has no current data; the type check then leaves the theme alone.
    const QVariant id = m_themePopup->currentData();
    if (id.typeId() == QMetaType::QString)
        m_services.themes->setTheme(id.toString());
}

void AppearanceSettingsPage::makeCurrentCustomTheme(ThemeRecord theme)
{
    // The order matters: the manager is given the theme before its id is selected, and the popup
    // is rebuilt once both are done, so that it lists the new theme as the current one.
    m_services.themes->saveCustomTheme(theme);
    m_services.themes->setTheme(theme.id);
    refreshThemePopup();
    openThemeEditor(theme);
}

QCoro::Task<> AppearanceSettingsPage::createNewTheme()
{
    QPointer<AppearanceSettingsPage> self(this);
    Alert alert;
    alert.style = AlertStyle::informational;
    alert.title = QStringLiteral("New Custom Theme");
    alert.informativeText
        = QStringLiteral("Enter a name for the new theme. It will be based on the current theme.");
    alert.addButton(QStringLiteral("Create"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.defaultButton = 0;
    alert.textField = AlertTextField{QStringLiteral("My Theme")};
    alert.textField->placeholder = QStringLiteral("Theme name");
    alert.parentWindow = window();
    const AlertAnswer answer = co_await m_services.context->prompter->ask(std::move(alert));
    // The page must be checked before anything else is read from it. An answer other than the
    // first button, Create, changes nothing.
    if (!self || answer.response != Alert::firstButtonResponse)
        co_return;
    const QString name = trimmedSpacesAndTabs(answer.text);
    if (name.isEmpty())
        co_return;
    // The current theme is read after the answer, so the new one is based on whatever theme is
    // active at that moment.
    makeCurrentCustomTheme(CustomTheme::basedOn(name, *m_services.themes->currentTheme()));
}

QCoro::Task<> AppearanceSettingsPage::editThemeColors()
{
    QPointer<AppearanceSettingsPage> self(this);
    // The shared pointer keeps the theme alive during the question. The copy is made from the
    // theme the user was asked about, even if another one has become current meanwhile.
    const std::shared_ptr<const Theme> current = m_services.themes->currentTheme();
    // A custom theme goes straight to the editor; a built-in one is copied first and the copy is
    // edited.
    if (current->record().isCustom) {
        openThemeEditor(current->record());
        co_return;
    }
    Alert alert;
    alert.style = AlertStyle::informational;
    alert.title = QStringLiteral("Edit Theme Colors");
    alert.informativeText
        = QStringLiteral("Built-in themes cannot be edited directly. Create a custom copy?");
    alert.addButton(QStringLiteral("Create Copy"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.defaultButton = 0;
    alert.parentWindow = window();
    const AlertAnswer answer = co_await m_services.context->prompter->ask(std::move(alert));
    if (!self || answer.response != Alert::firstButtonResponse)
        co_return;
    makeCurrentCustomTheme(CustomTheme::basedOn(current->name() + QStringLiteral(" (Custom)"), *current));
}

QCoro::Task<> AppearanceSettingsPage::deleteCurrentTheme()
{
    QPointer<AppearanceSettingsPage> self(this);
    // Held across the question, so the theme deleted is the one whose name the alert showed and
    // not whichever is current when the answer comes.
    const std::shared_ptr<const Theme> current = m_services.themes->currentTheme();
    if (!current->record().isCustom) {
        co_await m_services.context->prompter->ask(
            Alert::message(AlertStyle::informational, QStringLiteral("Cannot Delete"),
                           QStringLiteral("Built-in themes cannot be deleted."), window()));
        // Nothing of the page is used after this alert, so no check for its deletion is needed
        // here.
        co_return;
    }
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title = QStringLiteral("Delete Theme");
    alert.informativeText
        = QStringLiteral("Are you sure you want to delete \"") + current->name() + QStringLiteral("\"?");
    alert.addButton(QStringLiteral("Delete"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.defaultButton = 0;
    alert.parentWindow = window();
    const AlertAnswer answer = co_await m_services.context->prompter->ask(std::move(alert));
    if (!self || answer.response != Alert::firstButtonResponse)
        co_return;
    m_services.themes->deleteCustomTheme(current->id());
    refreshThemePopup();
}

void AppearanceSettingsPage::openThemeEditor(const ThemeRecord& theme)
{
    QPointer<AppearanceSettingsPage> self(this);
    // The editor is given no page as parent and may outlive it; the callback therefore holds a
    // guarded pointer and does nothing once the page is gone. Otherwise it forgets the editor and
    // rebuilds the popup, which picks up a changed name.
    auto* editor = new ThemeEditorWindow(theme, *m_services.themes, [self] {
        if (!self)
            return;
        self->m_themeEditor.clear();
        self->refreshThemePopup();
    });
    m_themeEditor = editor;
    editor->show();
    editor->raise();
    editor->activateWindow();
}

void AppearanceSettingsPage::revealThemesFolder()
{
    m_services.openFolder(ThemeManager::themesDirectory());
}

void AppearanceSettingsPage::reloadDiskThemes()
{
    // The manager scans the folder first; the popup is then filled from its new list.
    m_services.themes->reloadDiskThemes();
    refreshThemePopup();
}

void AppearanceSettingsPage::appearanceOverrideChanged()
{
    // A value that names no override gives an empty optional and leaves the setting as it was.
    if (const std::optional<AppearanceOverride> value
        = appearanceOverrideFromRaw(m_appearancePopup->currentData().toString()))
        m_services.themes->setAppearanceOverride(*value);
}

// --- the active pane ---

void AppearanceSettingsPage::post(const QString& notification)
{
    m_services.app.notifications->post(notification);
}

void AppearanceSettingsPage::paneBorderWidthChanged()
{
    const QVariant value = m_borderPopup->currentData();
    if (value.typeId() != QMetaType::Int)
        return;
    // Stored as a 64-bit integer, with 0 for Hidden. The theme notification tells observers to
    // redraw; this page observes it too, so its theme popup is rebuilt as well.
    m_services.app.defaults->set(ListViewSettings::activePaneBorderWidthKey, qint64(value.toInt()));
    post(ThemeManager::themeDidChangeNotification);
}

// The colour is stored at once, but the notification waits until the changes pause, so a page
// closed in between loses the redraw and not the colour.
void AppearanceSettingsPage::paneBorderColorChanged(const QColor& color)
{
    m_services.app.defaults->set(ListViewSettings::activePaneBorderColorKey, ColorCodes::hexString(color));
    // 150 ms: a drag in the colour dialog sends a colour per move; the panes
    // redraw once it settles.
    const quint64 change = ++m_borderColorChanges;
    QPointer<AppearanceSettingsPage> self(this);
    // Each change takes a new number, and its timer posts only if that number is still the latest.
    // With changes 5, 6 and 7 in quick succession, the timers of 5 and 6 find 7 in the counter and
    // do nothing; the timer of 7 posts once.
    m_services.schedule(borderRefreshDelay, this, [self, change] {
        if (self && self->m_borderColorChanges == change)
            self->postPaneBorderRefresh();
    });
}

void AppearanceSettingsPage::postPaneBorderRefresh()
{
    post(ThemeManager::themeDidChangeNotification);
}

void AppearanceSettingsPage::resetPaneBorderColor()
{
    // Has to go before the well is updated, because effectivePaneBorderColor() prefers a stored
    // colour and would return the old one.
    m_services.app.defaults->remove(ListViewSettings::activePaneBorderColorKey);
    if (m_paneBorderColorWell)
        m_paneBorderColorWell->setColor(effectivePaneBorderColor());
    post(ThemeManager::themeDidChangeNotification);
}

// Picks the colour in three steps: the stored one if it is not empty, then the selection colour
// for a theme with retro effects, and otherwise the system accent.
QColor AppearanceSettingsPage::effectivePaneBorderColor() const
{
    const QString stored
        = m_services.app.defaults->string(ListViewSettings::activePaneBorderColorKey).value_or(QString());
    if (!stored.isEmpty())
        return ColorCodes::colorFromHex(stored);
    const std::shared_ptr<const Theme> theme = m_services.themes->currentTheme();
    if (theme->supportsRetroEffects())
        return theme->selectionColor();
    return systemColor(SystemColor::controlAccent);
}

void AppearanceSettingsPage::toggleEmphasizeActivePane(bool on)
{
    // The panes learn of the switch through the theme notification, as they do for the border.
    m_services.app.defaults->set(ListViewSettings::emphasizeActivePaneKey, on);
    post(ThemeManager::themeDidChangeNotification);
}

void AppearanceSettingsPage::splitOrientationChanged()
{
    const QVariant value = m_splitPopup->currentData();
    if (value.typeId() != QMetaType::QString)
        return;
    m_services.app.defaults->set(DualPaneController::splitOrientationKey, value.toString());
    // The split has a notification of its own, so changing it does not announce a theme change.
    post(DualPaneController::splitOrientationChanged);
}

// --- fonts ---

void AppearanceSettingsPage::fontFamilyChanged()
{
    // The size only serves to open the font panel with a fitting font. A missing size counts as
    // 13, the same as in addListRows().
    const qint64 size = m_services.app.defaults->integer(ListViewSettings::listFontSizeKey).value_or(0);
    familyChosen(m_fontPopup, ListViewSettings::listFontFamilyKey, size < 1 ? 13 : double(size),
                 ListAppearanceCommands::listAppearanceChanged);
}

void AppearanceSettingsPage::terminalFontFamilyChanged()
{
    familyChosen(m_terminal->fontPopup(), TerminalConfig::fontFamilyKey, m_terminal->fontSize(),
                 TerminalConfig::appearanceChanged);
}

// Shared by the list's and the terminal's font popups. An ordinary family is stored under key and
// announced at once. The panel item is no family: it opens the font panel, and the choice arrives
// later in changeFont().
void AppearanceSettingsPage::familyChosen(QComboBox* box, const QString& key, double size,
                                          const QString& notification)
{
    const QVariant value = box->currentData();
    if (value.typeId() != QMetaType::QString)
        return;
    if (value.toString() != fontfamilypopup::panelItem) {
        m_services.app.defaults->set(key, value.toString());
        post(notification);
        return;
    }
    // The panel's answer carries a font but not which setting it is for, so the key is remembered
    // here. There is one target for both popups: opening the panel from the other popup redirects
    // later answers to that one.
    m_fontPanelTarget = key;
    const QString stored = m_services.app.defaults->string(key).value_or(fontfamilypopup::systemFamily);
    QPointer<AppearanceSettingsPage> self(this);
    m_services.showFontPanel(window(), fontfamilypopup::panelFont(stored, size), [self](const QFont& font) {
        if (self)
            self->changeFont(font);
    });
    // Puts the popup back on the stored family, so the panel item does not stay selected if the
    // user cancels. If the stored family is not in the list, the selection stays as it is.
    if (const int index = box->findData(stored); index >= 0)
        box->setCurrentIndex(index);
}

// Stores a font chosen in the panel. Only the family is used; the size in the panel has no effect
// on the size settings.
void AppearanceSettingsPage::changeFont(const QFont& font)
{
    const QString family = font.family();
    QPointer<AppearanceSettingsPage> self(this);
    // The work waits for the next turn of the event loop, after the panel's signal has returned.
    // The target key is read at that point, and the family was copied beforehand.
    QTimer::singleShot(0, this, [self, family] {
        if (!self)
            return;
        const QString key = self->m_fontPanelTarget;
        self->m_services.app.defaults->set(key, family);
        // The key decides both which popup shows the family and which notification goes out, so
        // the list is not announced for a terminal font or the reverse.
        const bool terminal = key == TerminalConfig::fontFamilyKey;
        if (QComboBox* box = terminal ? self->m_terminal->fontPopup() : self->m_fontPopup.data())
            fontfamilypopup::select(box, family);
        self->post(terminal ? TerminalConfig::appearanceChanged
                            : ListAppearanceCommands::listAppearanceChanged);
    });
}

// Runs for each step of the slider, so a drag stores, shows and announces the sizes it passes
// without waiting for the release.
void AppearanceSettingsPage::fontSizeChanged(int value)
{
    m_services.app.defaults->set(ListViewSettings::listFontSizeKey, qint64(value));
    if (QLabel* label = valueLabel(1001))
        label->setText(QString::number(value) + QStringLiteral(" pt"));
    post(ListAppearanceCommands::listAppearanceChanged);
}

void AppearanceSettingsPage::rowHeightChanged(int value)
{
    // The height is stored before the notification is posted, so observers that read the defaults
    // in response find the new value.
    m_services.app.defaults->set(ListViewSettings::listRowHeightKey, qint64(value));
    if (QLabel* label = valueLabel(1002))
        label->setText(QString::number(value) + QStringLiteral(" px"));
    post(ListAppearanceCommands::listAppearanceChanged);
}
