#pragma once

#include <QWidget>

class QLabel;
class Theme;
struct Workspace;

// One row of the workspaces panel: the name, and below it the left and
// right locations on two lines, each shortened in the middle to fit.
class WorkspaceRowView : public QWidget
{
    Q_OBJECT

public:
    WorkspaceRowView(const Workspace& workspace, const Theme& theme, QWidget* parent = nullptr);

    QLabel* nameLabel() const { return m_name; }
    QLabel* detailLabel() const { return m_detail; }
    // The two lines in full, before shortening.
    const QString& detailText() const { return m_detailText; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elideDetail();

    QLabel* m_name;
    QLabel* m_detail;
    QString m_detailText;
};
