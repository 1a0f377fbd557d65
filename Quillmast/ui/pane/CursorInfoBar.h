#pragma once

#include <QWidget>

#include <optional>

class FileItem;
class QLabel;
class Theme;

// The one line under a pane's file view that names the cursor item and
// gives its size and date, shown while the theme asks for it. The name is
// cut the retro way to the cells that fit; its tooltip keeps it whole.
class CursorInfoBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int preferredHeight = 20;

    explicit CursorInfoBar(QWidget* parent = nullptr);

    // Shows or hides the bar and takes the theme's colours and font.
    void applyTheme(const Theme& theme);
    // Nothing while hidden: a bar that shows again is updated then.
    void showItem(const std::optional<FileItem>& cursorItem);
    // The whole name, two blanks and the details.
    QString text() const;

private:
    QLabel* m_name;
    QLabel* m_details;
};
