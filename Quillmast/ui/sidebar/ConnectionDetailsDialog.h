#pragma once

#include "Quillmast/model/connections/ConnectionExtras.h"
#include "Quillmast/model/connections/StoredCredential.h"

#include <QDialog>

class ConnectionExtrasView;
class QPushButton;

// A saved connection's extras in an alert-like dialog: its name, where it
// points, the extras block 420 wide, Save and Cancel. Save accepts it.
class ConnectionDetailsDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int labelWidth = 80;
    static constexpr int blockWidth = 420;

    ConnectionDetailsDialog(const StoredCredential& connection, const QStringList& groupNames,
                            QWidget* parent = nullptr);

    ConnectionExtras extras() const;
    ConnectionExtrasView& extrasView() const { return *m_extras; }
    QPushButton& saveButton() const { return *m_save; }
    QPushButton& cancelButton() const { return *m_cancel; }

private:
    ConnectionExtrasView* m_extras;
    QPushButton* m_save;
    QPushButton* m_cancel;
};
