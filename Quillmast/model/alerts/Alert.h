#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class AlertLiveText;

enum class AlertStyle { informational, warning, critical };

struct AlertButton
{
    QString title;
    // The key that clicks it; none in alerts with a text field.
    std::optional<QChar> letter;
    QString toolTip;

    bool operator==(const AlertButton&) const = default;
};

struct AlertCheckBox
{
    QString title;
    bool checked = false;
    std::optional<QChar> letter;

    bool operator==(const AlertCheckBox&) const = default;
};

struct AlertTextField
{
    QString initialText;
    // Selects the text before its last extension, so typing keeps it.
    bool selectBaseName = false;
    // Earlier entries, newest first, offered in a drop-down list that also
    // completes what is typed; a plain field when empty.
    QStringList history;
    // Offers the drop-down list even when history is empty.
    bool dropDown = false;
    // The field's width; a default minimum when none.
    std::optional<int> width;
    // Masked as it is typed, for a password; never offered history.
    bool secret = false;
    QString placeholder;

    bool operator==(const AlertTextField&) const = default;
};

// A pop-up menu of choices below the texts, one of them chosen.
struct AlertPopUp
{
    QStringList titles;
    int selected = 0;

    bool operator==(const AlertPopUp&) const = default;
};

// A question that model code asks through a UserPrompter. Every text is
// plain text: the prompter shows it as such, never as markup, and names
// from outside come in through DisplayName.
struct Alert
{
    // Answers number the buttons from here, in the order they were added.
    static constexpr int firstButtonResponse = 1000;

    AlertStyle style = AlertStyle::warning;
    QString title;
    QString informativeText;
    // All there is to say beyond the informative text, behind a "Details..."
    // button; none when empty.
    QString detailedText;
    QList<AlertButton> buttons;
    // The button that Return presses.
    std::optional<int> defaultButton;
    std::optional<AlertCheckBox> checkBox;
    std::optional<AlertTextField> textField;
    std::optional<AlertPopUp> popUp;
    // The window it is a sheet of; application-modal when none.
    QPointer<QObject> parentWindow;
    // Where the informative text changes while the alert is up; none for a
    // text that stays. Not part of what the alert asks, so not compared.
    std::shared_ptr<AlertLiveText> liveText;

    // A message the user only acknowledges: one "OK" button, which Return presses.
    static Alert message(AlertStyle style, const QString& title, const QString& informativeText,
                         QObject* parentWindow = nullptr);

    void addButton(const QString& title, const QString& toolTip = {})
    {
        buttons.append({title, {}, toolTip});
    }
    QStringList buttonTitles() const;

    bool operator==(const Alert& other) const;
};

// How the user closed an alert.
struct AlertAnswer
{
    // Alert::firstButtonResponse + the button's index; anything else for a
    // dismissal that no button made.
    int response = 0;
    bool checkBoxChecked = false;
    QString text;
    // The pop-up's chosen position; -1 without a pop-up.
    int popUpIndex = -1;

    static AlertAnswer button(int index, bool checked = false, const QString& text = {})
    {
        return {Alert::firstButtonResponse + index, checked, text};
    }
    static AlertAnswer choice(int index, int popUpIndex)
    {
        return {Alert::firstButtonResponse + index, false, {}, popUpIndex};
    }
    static AlertAnswer dismissed() { return {}; }
};
