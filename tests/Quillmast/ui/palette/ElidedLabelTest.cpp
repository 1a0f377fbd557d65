/*
 * Checks at both widths a label that shortens its text: too narrow, it ends in an ellipsis and
 * carries the full text as tooltip; wide enough, it shows everything and the tooltip is empty.
 */
#include "Quillmast/ui/palette/ElidedLabel.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

const QString kHint = QStringLiteral("Need content or archive search? Try Full Search (Ctrl+Shift+F)");

TEST(ElidedLabelTest, ANarrowLabelShowsTheBeginningAndTipsTheWholeText)
{
    ElidedLabel label(kHint);
    label.resize(120, 20);
    label.show();
    EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << label.text().toStdString();
    // The last character is the ellipsis, so dropping it must leave a true prefix of the hint.
    EXPECT_TRUE(kHint.startsWith(label.text().chopped(1)));
    EXPECT_EQ(label.toolTip(), kHint);
}

TEST(ElidedLabelTest, AWideLabelShowsTheWholeTextWithoutATip)
{
    ElidedLabel label(kHint);
    label.resize(120, 20);
    label.show();
    // The label starts narrow, so this widening must also undo the shortening and clear the
    // tooltip already set.
    label.resize(label.fontMetrics().horizontalAdvance(kHint) + 20, 20);
    EXPECT_EQ(label.text(), kHint);
    EXPECT_TRUE(label.toolTip().isEmpty());
    EXPECT_EQ(label.fullText(), kHint);
}

}  // namespace
