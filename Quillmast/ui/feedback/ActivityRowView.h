#pragma once

#include <QWidget>

struct ActivityItem;
class QLabel;
class QProgressBar;

// One row of the Activity window: icon, "Copy: a.txt → out", the current
// file or the bytes so far, a progress bar while it runs, and its status.
class ActivityRowView : public QWidget
{
    Q_OBJECT

public:
    explicit ActivityRowView(const ActivityItem& item, QWidget* parent = nullptr);

    static QString titleText(const ActivityItem& item);
    static QString detailText(const ActivityItem& item);
    static QString statusText(const ActivityItem& item);
    // The bar shows a fraction once the total bytes or any progress is known.
    static bool isDeterminate(const ActivityItem& item);

    QLabel* detailLabel() const { return m_detail; }
    QLabel* statusLabel() const { return m_status; }
    QProgressBar* progressBar() const { return m_progress; }

private:
    QLabel* m_detail;
    QLabel* m_status;
    QProgressBar* m_progress;
};
