#pragma once

#include <QWidget>

#include <optional>

class QBoxLayout;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
struct ConnectionExtras;
struct StoredCredential;

// The block every connection dialog embeds for a saved connection's extras:
// sidebar group with its colour label, note, paired local folder, and the
// public web address of the server's files with the folder it points at.
class ConnectionExtrasView : public QWidget
{
    Q_OBJECT

public:
    // The space kept above and below the block, which the window grows by too.
    static constexpr int spacing = 14;
    // The height a row counts for when the block cannot tell its own.
    static constexpr int rowHeight = 32;

    // labelWidth: the width of the dialog's label column.
    explicit ConnectionExtrasView(int labelWidth, QWidget* parent = nullptr);

    // Places the block at index of column, with spacing above and below, and
    // grows window (when given) by the block's height plus spacing.
    void install(QBoxLayout* column, int index, QWidget* window);
    // What a window grows by for a block of fittingHeight (rows × rowHeight
    // when that is not positive) and rows.
    static int growth(int fittingHeight, int rows);

    // The group names the group field offers.
    void setGroupNames(const QStringList& names);
    // Shows the record's extras; with none, empties every field.
    void load(const std::optional<StoredCredential>& credential);
    // What is entered: texts trimmed, absent when empty; no colour for "None".
    ConnectionExtras extras() const;

    QGridLayout* grid() const { return m_grid; }
    QComboBox* groupField() const { return m_group; }
    QComboBox* colorPopup() const { return m_color; }
    QLineEdit* noteField() const { return m_note; }
    QLineEdit* localPathField() const { return m_localPath; }
    QPushButton* chooseLocalButton() const { return m_chooseLocal; }
    QLineEdit* baseURLField() const { return m_baseURL; }
    QLineEdit* baseURLRootField() const { return m_baseURLRoot; }

    // Asks for the local folder, starting at the one entered.
    void chooseLocalFolder();

private:
    void addRow(const QString& title, QWidget* content);
    QWidget* row(std::initializer_list<QWidget*> parts, QWidget* stretching);

    int m_labelWidth;
    QGridLayout* m_grid;
    QComboBox* m_group;
    QComboBox* m_color;
    QLineEdit* m_note;
    QLineEdit* m_localPath;
    QPushButton* m_chooseLocal;
    QLineEdit* m_baseURL;
    QLineEdit* m_baseURLRoot;
};
