#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

// Asks the size of the parts a file is cut into: a preset, or a custom
// number of megabytes, which the field takes only while "Custom…" is chosen.
class SplitSizeDialog : public QDialog
{
    Q_OBJECT

public:
    SplitSizeDialog(const QString& fileName, QWidget* parent = nullptr);

    // The chosen size in bytes; 0 or less for a custom text that is no size.
    qint64 partSize() const;

    QComboBox* presets() const { return m_presets; }
    QLineEdit* customField() const { return m_custom; }

private:
    QComboBox* m_presets;
    QLineEdit* m_custom;
};
