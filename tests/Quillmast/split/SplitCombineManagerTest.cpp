/*
 * Tests the layer that runs splits and combines for the user, judged by the alerts it shows, the
 * titles of its progress views and the files left on disk. The manager gets a prompter with
 * scripted answers and a factory for progress views, which can cancel a run as soon as its view is
 * made. Answers must be queued before the run that asks for them, and each coroutine is waited for
 * to its end. A separate table checks how a preset or typed part size becomes a byte count or a
 * refusal.
 */
#include "Quillmast/model/split/SplitCombineManager.h"

#include "Quillmast/model/split/PartSizeChoice.h"
#include "Quillmast/model/transfer/CancellationBox.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QDir>

#include <gtest/gtest.h>

namespace {

// Records the updates of a run's progress view and cancels the run's box
// at the first one when asked to.
class RecordingView : public SplitProgressView
{
public:
    RecordingView(std::shared_ptr<CancellationBox> box, bool cancelAtOnce)
        : m_box(std::move(box))
        , m_cancelAtOnce(cancelAtOnce)
    {
        // Cancelling happens while the view is being built, so the box is already cancelled when
        // the factory returns and no update is needed to trigger it.
        if (m_cancelAtOnce)
            m_box->cancel();
    }
    // The figures are dropped; these tests look at titles, alerts and files.
    void update(qint64, qint64) override { }

private:
    std::shared_ptr<CancellationBox> m_box;
    bool m_cancelAtOnce;
};

class SplitCombineManagerTest : public ::testing::Test
{
protected:
    // The factory reads m_cancel each time a view is made and not when the manager is built, so a
    // test can set the flag in its body. It also notes the title of each run in order.
    SplitCombineManagerTest()
        : m_manager({&m_prompter, {}, [this](const QString& title, std::shared_ptr<CancellationBox> box) {
                         m_titles.append(title);
                         return std::make_shared<RecordingView>(std::move(box), m_cancel);
                     }})
    {
    }

    // The file must already exist, because the result of fromStat is dereferenced without a check.
    FileItem item(const QString& name) const { return *FileItem::fromStat(m_dir(name)); }
    // Gives the title of the latest alert, or an empty string when none was shown. The full
    // message, line breaks included, is in the title.
    QString lastAlert() const
    {
        return m_prompter.asked().isEmpty() ? QString() : m_prompter.asked().last().title;
    }

    test::TempDir m_dir;
    test::ScriptedPrompter m_prompter;
    QStringList m_titles;
    bool m_cancel = false;
    // Declared last so that it is built after, and destroyed before, the prompter and the members
    // its factory uses.
    SplitCombineManager m_manager;
};

TEST_F(SplitCombineManagerTest, SplitThenCombineReportsBoth)
{
    m_dir.file(QStringLiteral("f"), QByteArray(2500, 'x'));
    m_prompter.expect({}, AlertAnswer::button(0)).expect({}, AlertAnswer::button(0));
    EXPECT_TRUE(QCoro::waitFor(m_manager.runSplit(item("f"), 1000, 2500)));
    EXPECT_EQ(lastAlert(), "Split “f” into 3 parts.");
    // The source has to move away first, since a combine refuses to run when its output name is
    // taken.
    QFile::rename(m_dir("f"), m_dir("f.original"));
    EXPECT_TRUE(QCoro::waitFor(m_manager.combine(item("f.001"))));
    EXPECT_EQ(lastAlert(), "Combined 3 parts into “f”.\nChecksum verified ✓");
    EXPECT_EQ(m_titles, (QStringList{"Splitting f", "Combining f"}));
}

TEST_F(SplitCombineManagerTest, ACancelledRunSaysNothingAndLeavesNothing)
{
    m_dir.file(QStringLiteral("f"), QByteArray(2500, 'x'));
    // No answer is scripted here: a cancelled run must return false without asking anything, and
    // its parts and manifest must be gone.
    m_cancel = true;
    EXPECT_FALSE(QCoro::waitFor(m_manager.runSplit(item("f"), 1000, 2500)));
    EXPECT_TRUE(m_prompter.asked().isEmpty());
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"f"});
}

// The files are created with the same short content, then chosen is combined. An empty alert means
// that only the start of the message is compared.
struct CombineChoice
{
    const char* name;
    QStringList files;
    const char* chosen;
    QString alert;
};

class CombineChoiceTest : public SplitCombineManagerTest, public ::testing::WithParamInterface<CombineChoice>
{
};

// These sets have no manifest, apart from the last case, so a successful combine reports the
// number of parts without the checksum line. The wording stays plural even for a single part.
const CombineChoice combineChoices[] = {
    {"NotTheFirstPart",
     {"data.bin.001", "data.bin.002"},
     "data.bin.002",
     "To combine, select the first part of a split set — the file ending in “.001”."},
    {"TheOutputExists",
     {"data.bin", "data.bin.001"},
     "data.bin.001",
     "“data.bin” already exists in this folder. Move or rename it first, then combine."},
    {"TheSuffixIgnoresCaseAndOnePartIsStillPlural",
     {"DATA.BIN.001"},
     "DATA.BIN.001",
     "Combined 1 parts into “DATA.BIN”."},
    {"AFailureNamesTheSet", {"x.001"}, "x.001", ""},
};

TEST_P(CombineChoiceTest, ChecksBeforeCombining)
{
    for (const QString& name : GetParam().files)
        m_dir.file(name, "part");
    if (QLatin1String(GetParam().name) == QLatin1String("AFailureNamesTheSet"))
        m_dir.file(QStringLiteral("x.sha256"), "00  x.001\n");
    m_prompter.expect({}, AlertAnswer::button(0));
    QCoro::waitFor(m_manager.combine(item(QString::fromLatin1(GetParam().chosen))));
    if (GetParam().alert.isEmpty())
        EXPECT_TRUE(lastAlert().startsWith("Couldn’t combine “x”: Checksum mismatch in “x.001”"))
            << lastAlert().toStdString();
    else
        EXPECT_EQ(lastAlert(), GetParam().alert);
}

INSTANTIATE_TEST_SUITE_P(Cases, CombineChoiceTest, ::testing::ValuesIn(combineChoices),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SplitCombineManagerTest, AnEmptyFileIsNotOffered)
{
    // splittableSize both refuses the file and tells the user why, so the caller needs no alert of
    // its own.
    m_dir.file(QStringLiteral("empty"), "");
    m_prompter.expect({}, AlertAnswer::button(0));
    EXPECT_FALSE(QCoro::waitFor(m_manager.splittableSize(item("empty"))));
    EXPECT_EQ(lastAlert(), "“empty” is empty — nothing to split.");
}

// custom matters for preset 5, the typed size. expected holds either a byte count or the refusal
// shown to the user.
struct SizeCase
{
    const char* name;
    int preset;
    const char* custom;
    qint64 fileSize;
    std::variant<qint64, QString> expected;
};

class SplitPartSizeTest : public ::testing::TestWithParam<SizeCase>
{
};

// Both texts must stand above sizeCases: objects in one source file are initialised in order of
// definition, and the table copies them.
const QString invalidSize = QStringLiteral("Enter a valid part size.");
const QString tooLarge = QStringLiteral(
    "The part size is larger than the file — it would produce a single part. Choose a smaller size.");

// Typed numbers count units of 1048576 bytes, so 20 becomes 20971520, while the DVD preset is a
// decimal 4700000000. A part as large as the file is refused, since 30 units of a 30-unit file
// give a single part. The huge number doesn't fit in 64 bits but still counts as too large, not as
// invalid.
const SizeCase sizeCases[] = {
    {"TenMegabytes", 0, "", 25 * 1048576, qint64(10485760)},
    {"DvdIsDecimal", 4, "", 5000000000, qint64(4700000000)},
    {"CustomWithBlanks", 5, " \t20 ", 30 * 1048576, qint64(20971520)},
    {"CustomWithPlus", 5, "+2", 30 * 1048576, qint64(2097152)},
    {"CustomFraction", 5, "1.5", 30 * 1048576, invalidSize},
    {"CustomLetters", 5, "abc", 30 * 1048576, invalidSize},
    {"CustomEmpty", 5, "", 30 * 1048576, invalidSize},
    {"CustomZero", 5, "0", 30 * 1048576, invalidSize},
    {"CustomNegative", 5, "-3", 30 * 1048576, invalidSize},
    {"CustomLineEndIsNotTrimmed", 5, "2\n", 30 * 1048576, invalidSize},
    {"CustomEqualToTheFile", 5, "30", 30 * 1048576, tooLarge},
    {"CustomHuge", 5, "99999999999999999999", 30 * 1048576, tooLarge},
};

TEST_P(SplitPartSizeTest, ChoiceBecomesBytesOrARefusal)
{
    // partSize turns the choice into bytes without knowing the file; check then holds that result
    // against the file size.
    EXPECT_EQ(PartSizeChoice::check(
                  PartSizeChoice::partSize(GetParam().preset, QString::fromUtf8(GetParam().custom)),
                  GetParam().fileSize),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitPartSizeTest, ::testing::ValuesIn(sizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
