#pragma once

#include <QWidget>

class QLabel;
class QToolButton;
class QuickLookPreviewManager;
class QuickLookView;

// The "Quick Look" window over a QuickLookPreviewManager: it shows the
// manager's items one at a time from its current index, with previous and
// next buttons when there are several. Escape and Space close it; any
// other key goes to the pane it belongs to, as if typed there, and the
// window stays in front. Closing it by any means tells the manager, which
// then removes the server copies it showed.
class QuickLookWindow : public QWidget
{
    Q_OBJECT

public:
    explicit QuickLookWindow(QuickLookPreviewManager& manager, QWidget* parent = nullptr);
    ~QuickLookWindow() override;

    QuickLookView& view() const { return *m_view; }
    int shownIndex() const { return m_index; }
    bool hasNavigation() const;
    void showIndex(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void present();
    void reload();

    QuickLookPreviewManager& m_manager;
    QuickLookView* m_view;
    QToolButton* m_previous;
    QToolButton* m_next;
    QLabel* m_position;
    int m_index = 0;
};
