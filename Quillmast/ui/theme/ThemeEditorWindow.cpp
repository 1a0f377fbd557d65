/*
 * Builds a window with one row per editable theme colour and keeps a working copy of the theme in
 * step with the colour wells. A change in a well reaches colorChanged, which writes the colour
 * into m_theme as a hex code and passes the whole record to the theme manager. The buttons and
 * keyboard shortcuts share the same three slots: save, cancel and reset. The manager is held by
 * reference and must outlive the window.
 */
#include "Quillmast/ui/theme/ThemeEditorWindow.h"

#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "Quillmast/ui/theme/ColorCodes.h"
#include "Quillmast/ui/theme/ColorWell.h"
#include "Quillmast/ui/theme/CustomTheme.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

ThemeEditorWindow::ThemeEditorWindow(ThemeRecord theme, ThemeManager& themes, std::function<void()> onDismiss,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_theme(std::move(theme))
    , m_themes(themes)
    , m_onDismiss(std::move(onDismiss))
{
    // close() also deletes the window, so it must be created with new, and a pointer kept by the
    // caller dangles after Save, Cancel or the title bar's close button.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Edit Theme: ") + m_theme.name);
    resize(420, 520);
    setMinimumSize(380, 400);
    setupUi();
    // This needs the final size, so it follows resize. In an available area of 1920 by 1040 at the
    // origin, the centre (959, 519) less the window's own (209, 259) puts the corner at (750,
    // 260).
    if (const QScreen* shown = screen())
        move(shown->availableGeometry().center() - rect().center());
}

void ThemeEditorWindow::setupUi()
{
    // The widgets below are made without a parent; setWidget and the layouts hand them to the
    // window, which deletes them.
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(buildRows());

    m_save = new QPushButton(QStringLiteral("Save"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_reset = new QPushButton(QStringLiteral("Reset to Base"));
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &ThemeEditorWindow::saveTheme);
    connect(m_cancel, &QPushButton::clicked, this, &ThemeEditorWindow::cancelEditing);
    connect(m_reset, &QPushButton::clicked, this, &ThemeEditorWindow::resetToBase);
    // The default button answers Enter only in a QDialog, and this is a plain QWidget. The
    // shortcuts cover both the main Return key and the keypad's Enter.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, &ThemeEditorWindow::saveTheme);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &ThemeEditorWindow::cancelEditing);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 12);
    buttons->setSpacing(8);
    buttons->addWidget(m_reset);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
}

QWidget* ThemeEditorWindow::buildRows()
{
    auto* rows = new QWidget;
    // The scroll area may stretch this widget but not shrink it below its minimum, so at the
    // opening height of 520 the rows scroll instead of being squeezed.
    rows->setMinimumHeight(532);
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(20, 8, 20, 8);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    const QList<CustomThemeColorProperty> properties = allCustomThemeColorProperties();
    for (int tag = 0; tag < properties.size(); ++tag) {
        const CustomThemeColorProperty property = properties.at(tag);
        auto* label = new QLabel(toRaw(property));
        QFont font = label->font();
        font.setPointSize(12);
        label->setFont(font);
        label->setFixedWidth(200);
        auto* well = new ColorWell(ColorCodes::colorFromHex(CustomTheme::colorHex(m_theme, property)));
        // The tag is the index in allCustomThemeColorProperties; colorChanged looks the property
        // up by it, so both must see the same order.
        well->setProperty("tag", tag);
        well->setObjectName(toRaw(property));
        connect(well, &ColorWell::colorChanged, this, [this, well] { colorChanged(well); });
        m_colorWells.insert(property, well);
        grid->addWidget(label, tag, 0);
        grid->addWidget(well, tag, 2, Qt::AlignRight | Qt::AlignVCenter);
    }
    // An empty last row takes the spare height and keeps the colour rows together at the top.
    grid->setRowStretch(int(properties.size()), 1);
    return rows;
}

void ThemeEditorWindow::colorChanged(ColorWell* well)
{
    bool ok = false;
    const int tag = well->property("tag").toInt(&ok);
    const QList<CustomThemeColorProperty> properties = allCustomThemeColorProperties();
    // A well without a numeric tag leaves ok false; such a well, or an index outside the list,
    // changes nothing.
    if (!ok || tag < 0 || tag >= properties.size())
        return;
    CustomTheme::setColor(m_theme, ColorCodes::hexString(well->color()), properties.at(tag));
    m_themes.saveCustomTheme(m_theme);
}

void ThemeEditorWindow::saveTheme()
{
    m_themes.saveCustomTheme(m_theme);
    if (m_onDismiss)
        m_onDismiss();
    close();
}

void ThemeEditorWindow::cancelEditing()
{
    // Applies the theme listed under this id, even if another was current; if none is listed,
    // nothing changes. The working copy is not saved here.
    m_themes.setTheme(m_theme.id);
    if (m_onDismiss)
        m_onDismiss();
    close();
}

void ThemeEditorWindow::resetToBase()
{
    const ThemeRecord base
        = CustomTheme::basedOn(m_theme.name, *BuiltInThemes::make(BuiltInThemes::modernId));
    for (const CustomThemeColorProperty property : allCustomThemeColorProperties()) {
        const QString code = CustomTheme::colorHex(base, property);
        CustomTheme::setColor(m_theme, code, property);
        // A property without a well gives null here; its colour in m_theme is reset all the same.
        if (ColorWell* well = m_colorWells.value(property))
            well->setColor(ColorCodes::colorFromHex(code));
    }
    m_themes.saveCustomTheme(m_theme);
}
