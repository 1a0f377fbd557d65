#pragma once

#include <QWidget>

#include <optional>

class QComboBox;
class QLineEdit;
struct ConnectionExtras;
struct StoredCredential;

// The block every connection dialog embeds for a saved connection's extras:
// sidebar group, colour label, note, paired local folder, and the public
// web address of the server's files with the folder it points at.
class ConnectionExtrasView : public QWidget
{
    Q_OBJECT

public:
    // labelWidth: the width of the dialog's label column.
    explicit ConnectionExtrasView(int labelWidth, QWidget* parent = nullptr);

    // The group names the group field offers.
    void setGroupNames(const QStringList& names);
    // Shows the record's extras; with none, empties every field.
    void load(const std::optional<StoredCredential>& credential);
    // What is entered: texts trimmed, absent when empty; no colour for the
    // first item.
    ConnectionExtras extras() const;

    QComboBox* groupField() const { return m_group; }
    QComboBox* colorPopup() const { return m_color; }
    QLineEdit* noteField() const { return m_note; }
    QLineEdit* localPathField() const { return m_localPath; }
    QLineEdit* baseURLField() const { return m_baseURL; }
    QLineEdit* baseURLRootField() const { return m_baseURLRoot; }

private:
    QComboBox* m_group;
    QComboBox* m_color;
    QLineEdit* m_note;
    QLineEdit* m_localPath;
    QLineEdit* m_baseURL;
    QLineEdit* m_baseURLRoot;
};
