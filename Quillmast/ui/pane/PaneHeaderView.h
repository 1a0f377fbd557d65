#pragma once

#include "Quillmast/model/pane/Tab.h"

#include <QList>
#include <QWidget>

#include <optional>

class PaneHeaderViewDelegate;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class RetroPathLine;
class TabItemView;
class Theme;
class ThemeManager;
class UserDefaults;

// The strip across the top of a pane: from left to right a button to the
// parent folder, the tab strip, a button for a new tab, the Git branch of
// the folder, a badge naming the connection of a remote pane and the
// breadcrumb trail of the path, one button per folder. Themes that prefer a
// centred path header show the text-mode path line instead of all that.
// The pane view feeds it after every reload; its clicks go to the delegate,
// and every press on it is announced first, as a click in its pane.
class PaneHeaderView : public QWidget
{
    Q_OBJECT

public:
    PaneHeaderView(ThemeManager& themes, const UserDefaults& defaults, QWidget* parent = nullptr);
    ~PaneHeaderView() override;

    void setDelegate(PaneHeaderViewDelegate* delegate) { m_delegate = delegate; }

    bool isActive() const { return m_isActive; }
    void setActive(bool active);

    using QWidget::update;
    // Shows the pane's location; nothing changes when every argument equals
    // that of the last update since the last theme.
    void update(const QString& path, const QList<Tab>& tabs, int activeTabIndex,
                const std::optional<QString>& branch, const std::optional<QString>& remoteLabel,
                const std::optional<QString>& remoteProtocol);
    void applyTheme(const Theme& theme);

    // The badge's glyph and colour for a connection kind: the first
    // non-empty piece before ":", upper-cased.
    static QString glyphForProtocol(const QString& label);
    static QColor colorForProviderLabel(const QString& label);
    // The height a pane gives its header in the theme.
    static int preferredHeight(const Theme& theme);

    // --- what it shows ---
    const QString& currentPath() const { return m_currentPath; }
    bool isRetroMode() const { return m_ccHeaderActive; }
    QColor headerBackground() const { return m_headerBackground; }
    // The breadcrumb buttons, root first, and the folder each one opens.
    QList<QToolButton*> breadcrumbButtons() const;
    QStringList breadcrumbPaths() const;
    const QList<TabItemView*>& tabViews() const { return m_tabViews; }
    QToolButton* upButton() const { return m_upButton; }
    QToolButton* addTabButton() const { return m_addTabButton; }
    QLabel* branchLabel() const { return m_branchLabel; }
    QLabel* providerBadgeLabel() const { return m_providerBadgeLabel; }
    QWidget* breadcrumbArea() const;
    RetroPathLine* retroPathLine() const { return m_ccPath; }

Q_SIGNALS:
    // A mouse press anywhere on the header, before the part pressed acts on it.
    void pressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct UpdateKey
    {
        QString path;
        QList<Tab> tabs;
        int active;
        std::optional<QString> branch;
        std::optional<QString> remote;
        std::optional<QString> proto;
        bool operator==(const UpdateKey&) const = default;
    };
    struct Breadcrumb
    {
        QToolButton* button;
        QString path;
    };

    void setupUI();
    void updateBreadcrumbs(const QString& path);
    QToolButton* createBreadcrumbButton(const QString& title, const QString& path, const Theme& theme,
                                        bool isLast);
    void scrollBreadcrumbsToEnd();
    void updateBadge(const std::optional<QString>& remoteLabel, const std::optional<QString>& remoteProtocol);
    void rebuildTabs(const QList<Tab>& tabs);
    QColor headerBackground(const Theme& theme) const;
    void applyColors(const Theme& theme);
    QColor breadcrumbColor(const Theme& theme, bool isLast) const;
    void setBackground(const QColor& color);
    void updateCCPathDisplay();
    void updateCCPathAppearance(const Theme& theme);
    void placeCCPath();

    ThemeManager& m_themes;
    const UserDefaults& m_defaults;
    PaneHeaderViewDelegate* m_delegate = nullptr;
    bool m_isActive = false;
    QColor m_headerBackground = Qt::transparent;

    QHBoxLayout* m_row = nullptr;
    QToolButton* m_upButton = nullptr;
    QWidget* m_tabStrip = nullptr;
    QHBoxLayout* m_tabStack = nullptr;
    QToolButton* m_addTabButton = nullptr;
    QLabel* m_branchLabel = nullptr;
    QLabel* m_providerBadgeLabel = nullptr;
    QScrollArea* m_breadcrumbScroll = nullptr;
    QHBoxLayout* m_breadcrumbStack = nullptr;
    QList<Breadcrumb> m_breadcrumbs;

    QString m_currentPath;
    QList<TabItemView*> m_tabViews;
    int m_activeTabIndex = 0;
    std::optional<UpdateKey> m_lastUpdateKey;

    RetroPathLine* m_ccPath = nullptr;
    bool m_ccHeaderActive = false;
    bool m_ccCentered = true;
    // The press last announced: the press passes each widget it is offered to.
    quint64 m_lastPressTime = 0;
};
