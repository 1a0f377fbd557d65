#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QVBoxLayout;
class UserDefaults;

// The Transfers page of the settings: every transfer setting as a control
// that shows the stored value when the page is built and writes it at once
// when changed. No copy of the settings and no Save button: the engine
// reads the keys each time it needs them. Made to sit in any settings
// window as one tab.
class TransfersSettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit TransfersSettingsPage(UserDefaults& defaults, QWidget* parent = nullptr);

    QComboBox* maxRetriesPopup() const;

private:
    void addConflictSection(QVBoxLayout* page);
    void addErrorsSection(QVBoxLayout* page);
    void addQueueSection(QVBoxLayout* page);
    void addSpeedSection(QVBoxLayout* page);
    void addPlainFtpSection(QVBoxLayout* page);
    QComboBox* speedPopup(qint64 current);
    QCheckBox* checkBox(const QString& title, bool on, const QString& objectName);

    UserDefaults& m_defaults;
    QPointer<QComboBox> m_maxRetriesPopup;
};
