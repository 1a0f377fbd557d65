/*
 * Checks the alert that Alert::message() builds from a style, a title, a text and a parent window.
 */
#include "Quillmast/model/alerts/Alert.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(AlertTest, aMessageHasOneOKButtonThatReturnPressesAndNothingElseToAnswer)
{
    QObject window;

    const Alert alert = Alert::message(AlertStyle::critical, QStringLiteral("Compression Failed"),
                                       QStringLiteral("No space left on /data"), &window);

    EXPECT_EQ(alert.style, AlertStyle::critical);
    EXPECT_EQ(alert.title, QStringLiteral("Compression Failed"));
    EXPECT_EQ(alert.informativeText, QStringLiteral("No space left on /data"));
    // The button is compared as a whole: its title, no letter yet, and an empty tool tip.
    // message() therefore leaves letters to a later step.
    EXPECT_EQ(alert.buttons, (QList<AlertButton>{{QStringLiteral("OK"), std::nullopt, QString()}}));
    EXPECT_EQ(alert.defaultButton, 0);
    EXPECT_FALSE(alert.checkBox);
    EXPECT_FALSE(alert.textField);
    EXPECT_EQ(alert.parentWindow, &window);
}

}  // namespace
