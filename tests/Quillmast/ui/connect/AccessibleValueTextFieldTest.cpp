/*
 * Operates a line edit through its accessibility interfaces, as a screen reader would, and checks
 * a helper that keeps line breaks out of text fields. The fixture shows two fields and focuses the
 * other one, so focus found on the tested field was moved there by the accessibility call. The
 * parametrised suite repeats such calls on a disabled or read-only field and expects no effect.
 * The last two tests need no fixture: they apply the helper to a widget tree and then set text.
 */
#include "Quillmast/ui/connect/AccessibleValueTextField.h"

#include "Quillmast/ui/connect/SingleLineTextFields.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class AccessibleValueTextFieldTest : public ::testing::Test
{
protected:
    AccessibleValueTextFieldTest()
    {
        auto* column = new QVBoxLayout(&m_window);
        column->addWidget(m_other);
        column->addWidget(m_field);
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        m_other->setFocus();
    }

    // Qt keeps the interface in its own cache, so callers must not delete it.
    QAccessibleInterface* accessible() { return QAccessible::queryAccessibleInterface(m_field); }
    QAccessibleTextInterface* text() { return accessible()->textInterface(); }
    QAccessibleEditableTextInterface* editing() { return accessible()->editableTextInterface(); }

    // The window comes first because it is the parent the two fields are created with; it also
    // deletes them.
    QWidget m_window;
    QLineEdit* m_other = new QLineEdit(&m_window);
    AccessibleValueTextField* m_field = new AccessibleValueTextField(&m_window);
};

TEST_F(AccessibleValueTextFieldTest, ASetValueTakesTheFocusAndEndsWithTheCaretAtTheEnd)
{
    m_field->setText(QStringLiteral("21"));
    // QLineEdit::setText does not emit textEdited, so a count of one can come only from the
    // accessible call.
    QSignalSpy edited(m_field, &QLineEdit::textEdited);
    accessible()->setText(QAccessible::Value, QStringLiteral("8080"));
    EXPECT_EQ(m_field->text(), QStringLiteral("8080"));
    EXPECT_EQ(m_window.focusWidget(), m_field);
    EXPECT_EQ(m_field->cursorPosition(), 4);
    EXPECT_FALSE(m_field->hasSelectedText());
    // Like typing: the field's own editing made the change.
    EXPECT_EQ(edited.count(), 1);
    EXPECT_EQ(accessible()->text(QAccessible::Value), QStringLiteral("8080"));
}

TEST_F(AccessibleValueTextFieldTest, ASelectionBeyondTheEndIsClamped)
{
    m_field->setText(QStringLiteral("2121"));
    // Both ends lie past the four characters and are pulled back to 4, which leaves an empty
    // selection with the caret there.
    text()->setSelection(0, 10, 15);
    EXPECT_FALSE(m_field->hasSelectedText());
    EXPECT_EQ(m_field->cursorPosition(), 4);
    // Only the end is out of range here: 1 to 15 becomes 1 to 4, the text "121".
    text()->setSelection(0, 1, 15);
    EXPECT_EQ(m_field->selectionStart(), 1);
    EXPECT_EQ(m_field->selectedText(), QStringLiteral("121"));
    EXPECT_EQ(m_window.focusWidget(), m_field);
}

TEST_F(AccessibleValueTextFieldTest, ReplacingTheSelectedTextLeavesTheCaretAfterIt)
{
    m_field->setText(QStringLiteral("host:21/x"));
    // setSelection takes a start and a length, while the accessible interface reports a start and
    // an end: 5 and 2 come back as 5 and 7.
    m_field->setSelection(5, 2);
    int start = 0;
    int end = 0;
    text()->selection(0, &start, &end);
    ASSERT_EQ(std::make_pair(start, end), std::make_pair(5, 7));
    editing()->replaceText(start, end, QStringLiteral("8080"));
    EXPECT_EQ(m_field->text(), QStringLiteral("host:8080/x"));
    // The start, 5, plus the four inserted characters.
    EXPECT_EQ(m_field->cursorPosition(), 9);
    EXPECT_FALSE(m_field->hasSelectedText());
}

TEST_F(AccessibleValueTextFieldTest, FocusThroughAccessibilityMovesTheKeyboard)
{
    accessible()->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_EQ(m_window.focusWidget(), m_field);
}

struct RefusingCase
{
    const char* name;
    // True disables the field, false makes it read-only.
    bool disabled;
};

class AccessibleValueTextFieldRefusalTest : public AccessibleValueTextFieldTest,
                                            public ::testing::WithParamInterface<RefusingCase>
{
};

TEST_P(AccessibleValueTextFieldRefusalTest, ADisabledOrReadOnlyFieldRefusesEveryChange)
{
    m_field->setText(QStringLiteral("21"));
    if (GetParam().disabled)
        m_field->setEnabled(false);
    else
        m_field->setReadOnly(true);

    EXPECT_TRUE(accessible()->state().readOnly);
    EXPECT_FALSE(accessible()->state().editable);
    // The focus action must not even be offered when the field cannot be edited.
    EXPECT_FALSE(accessible()->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::setFocusAction()));
    accessible()->setText(QAccessible::Value, QStringLiteral("8080"));
    editing()->insertText(0, QStringLiteral("x"));
    text()->setSelection(0, 0, 2);
    EXPECT_EQ(m_field->text(), QStringLiteral("21"));
    EXPECT_FALSE(m_field->hasSelectedText());
    // The three refused calls must not take the focus as a side effect either.
    EXPECT_NE(m_window.focusWidget(), m_field);
}

INSTANTIATE_TEST_SUITE_P(Fields, AccessibleValueTextFieldRefusalTest,
                         ::testing::Values(RefusingCase{"Disabled", true}, RefusingCase{"ReadOnly", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SingleLineTextFieldsTest, ReachesNestedFieldsAndLeavesReadOnlyOnesAlone)
{
    QWidget root;
    auto* nested = new QWidget(&root);
    auto* inner = new QLineEdit(nested);
    auto* combo = new QComboBox(nested);
    // Making the combo box editable creates its inner line edit, so this has to come before
    // apply().
    combo->setEditable(true);
    auto* readOnly = new QLineEdit(&root);
    readOnly->setReadOnly(true);
    auto* label = new QLabel(QStringLiteral("two\nlines"), &root);
    SingleLineTextFields::apply(&root);
    // Created after apply(), which reaches just the fields that exist when it runs, so this one
    // keeps its line break.
    auto* later = new QLineEdit(&root);

    // U+2029 is the paragraph separator. Both breaks are dropped, not turned into spaces.
    inner->setText(QStringLiteral("a\nb\u2029c"));
    combo->setEditText(QStringLiteral("group\n"));
    readOnly->setText(QStringLiteral("x\ny"));
    later->setText(QStringLiteral("x\ny"));
    EXPECT_EQ(inner->text(), QStringLiteral("abc"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("group"));
    EXPECT_EQ(readOnly->text(), QStringLiteral("x\ny"));
    EXPECT_EQ(later->text(), QStringLiteral("x\ny"));
    EXPECT_EQ(label->text(), QStringLiteral("two\nlines"));
}

TEST(SingleLineTextFieldsTest, TheCaretStaysWhereTheTextWas)
{
    QWidget parent;
    auto* child = new QLineEdit(&parent);
    SingleLineTextFields::apply(&parent);
    child->setText(QStringLiteral("host"));
    child->setCursorPosition(4);
    child->insert(QStringLiteral(".example\n"));
    EXPECT_EQ(child->text(), QStringLiteral("host.example"));
    // "host" has 4 characters and ".example" 8, so the caret lands at 12; the dropped line break
    // does not count.
    EXPECT_EQ(child->cursorPosition(), 12);
}

}  // namespace
