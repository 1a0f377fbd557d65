#pragma once

#include "Quillmast/model/split/SplitCombineManager.h"

#include <QWidget>

#include <memory>

class CancellationBox;
class QLabel;
class QProgressBar;

// The small window of one split or combine run: its title, a bar, "X of Y"
// and a Cancel that cancels the run's box and hides the panel at once.
class SplitProgressPanel : public QWidget, public SplitProgressView
{
    Q_OBJECT

public:
    SplitProgressPanel(const QString& title, std::shared_ptr<CancellationBox> box, QWidget* parent = nullptr);

    void update(qint64 done, qint64 total) override;

    QProgressBar* bar() const { return m_bar; }
    QLabel* detail() const { return m_detail; }

private:
    std::shared_ptr<CancellationBox> m_box;
    QProgressBar* m_bar;
    QLabel* m_detail;
};
