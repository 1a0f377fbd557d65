#pragma once

#include <QWidget>

#include <chrono>
#include <optional>

class QFrame;
class QLabel;
class QTimer;
class Theme;

// The strip across the bottom of a main window that describes the active
// pane: its item count, the selection's or the listing's size, the entries
// of the folder under the cursor and the free space of its volume. It also
// flashes short messages in place of the selection text.
class StatusBarView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int barHeight = 24;

    explicit StatusBarView(QWidget* parent = nullptr);

    // Repainting keeps its name beside the texts' update.
    using QWidget::update;
    void update(int itemCount, int selectedCount, qint64 selectedSize, qint64 totalSize, qint64 freeSpace,
                const QString& filterText);
    // "· 17 items"; an empty text hides the folder information.
    void updateFolderInfo(const QString& text);
    // Shows message in green in place of the selection for duration, then
    // the selection as it stands by then: an update meanwhile waits for the
    // message to end instead of replacing it at once.
    void showTemporaryMessage(const QString& message, std::chrono::milliseconds duration);
    void applyTheme(const Theme& theme);

    QString itemCountText() const;
    QString selectionText() const;
    QString folderInfoText() const;
    QString freeSpaceText() const;
    bool showsFolderInfo() const;
    bool showsFreeSpace() const;
    // The line before the free space: the bar's text colour, faint.
    QColor separatorColor() const;

private:
    QLabel* makeLabel();
    void setLabelColor(QLabel* label, const QColor& color);

    QLabel* m_itemCountLabel;
    QLabel* m_selectionLabel;
    QLabel* m_folderInfoLabel;
    QFrame* m_separator;
    QLabel* m_freeSpaceLabel;
    QColor m_foreground;
    // The selection text to show once the message in its place ends.
    std::optional<QString> m_heldSelection;
    // Counts messages, so that only the last one's timer ends it.
    int m_messages = 0;
};
