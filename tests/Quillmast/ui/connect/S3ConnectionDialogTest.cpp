#include "Quillmast/ui/connect/S3ConnectionDialog.h"

#include "Quillmast/ui/connect/ConnectionDialogForm.h"
#include "TessalCore/runtime/IoPool.h"
#include "tests/Quillmast/pane/ManualPauses.h"
#include "tests/support/TempDir.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace {

// AWS's shared files live in the test's own folder, named by the variables
// the AWS tools read; HOME is a fresh folder too.
class S3ConnectionDialogTest : public ::testing::Test
{
protected:
    S3ConnectionDialogTest()
    {
        qputenv("AWS_CONFIG_FILE", m_dir(QStringLiteral("config")).toUtf8());
        qputenv("AWS_SHARED_CREDENTIALS_FILE", m_dir(QStringLiteral("credentials")).toUtf8());
    }
    ~S3ConnectionDialogTest() override
    {
        m_dialog.reset();
        ioPool()->waitForDone();
        qunsetenv("AWS_CONFIG_FILE");
        qunsetenv("AWS_SHARED_CREDENTIALS_FILE");
    }

    S3ConnectionDialog& open()
    {
        ConnectionDialogServices services;
        services.pause = m_pauses.pause();
        m_dialog = std::make_unique<S3ConnectionDialog>(services);
        return *m_dialog;
    }

    QString status() const { return m_dialog->form().statusLabel()->text(); }

    test::ScopedHome m_home;
    test::TempDir m_dir;
    test::ManualPauses m_pauses;
    std::unique_ptr<S3ConnectionDialog> m_dialog;
};

TEST_F(S3ConnectionDialogTest, OpensOnAmazonS3WithoutEndpointOrProfiles)
{
    S3ConnectionDialog& dialog = open();

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Connect to S3 Storage"));
    EXPECT_EQ(dialog.providerPopup()->currentText(), QStringLiteral("Amazon S3"));
    EXPECT_EQ(dialog.providerPopup()->count(), 5);
    EXPECT_EQ(dialog.regionField()->text(), QStringLiteral("us-east-1"));
    EXPECT_TRUE(dialog.endpointField()->text().isEmpty());
    EXPECT_FALSE(dialog.endpointField()->isEnabled());
    EXPECT_EQ(dialog.endpointField()->placeholderText(), QStringLiteral("(default AWS endpoint)"));
    EXPECT_FALSE(dialog.profilePopup()->isEnabled());
    EXPECT_EQ(dialog.profilePopup()->itemText(0), QStringLiteral("(none \u2014 enter manually)"));
    EXPECT_EQ(dialog.secretKeyField()->echoMode(), QLineEdit::Password);
}

struct PresetCase
{
    const char* title;
    const char* region;
    bool endpointEnabled;
};

class S3ConnectionDialogPresets : public S3ConnectionDialogTest,
                                  public ::testing::WithParamInterface<PresetCase>
{
};

TEST_P(S3ConnectionDialogPresets, FillTheRegionAndAlwaysEmptyTheEndpoint)
{
    S3ConnectionDialog& dialog = open();
    dialog.regionField()->setText(QStringLiteral("typed-region"));
    dialog.providerPopup()->setCurrentIndex(1);
    dialog.endpointField()->setText(QStringLiteral("http://typed:9000"));

    dialog.providerPopup()->setCurrentText(QString::fromUtf8(GetParam().title));

    EXPECT_TRUE(dialog.endpointField()->text().isEmpty());
    EXPECT_EQ(dialog.endpointField()->isEnabled(), GetParam().endpointEnabled);
    EXPECT_FALSE(dialog.endpointField()->placeholderText().isEmpty());
    EXPECT_EQ(dialog.regionField()->text(), QString::fromUtf8(GetParam().region));
}

INSTANTIATE_TEST_SUITE_P(All, S3ConnectionDialogPresets,
                         ::testing::Values(PresetCase{"Amazon S3", "us-east-1", false},
                                           PresetCase{"DigitalOcean Spaces", "nyc3", true},
                                           PresetCase{"Backblaze B2", "us-west-004", true},
                                           // Custom keeps the region of the preset before it.
                                           PresetCase{"Custom S3-Compatible", "us-east-1", true}));

struct Validation
{
    const char* accessKey;
    const char* secretKey;
    const char* bucket;
    const char* message;
};

class S3ConnectionDialogValidation : public S3ConnectionDialogTest,
                                     public ::testing::WithParamInterface<Validation>
{
};

TEST_P(S3ConnectionDialogValidation, SaysWhatIsMissingAndKeepsTheFields)
{
    S3ConnectionDialog& dialog = open();
    dialog.accessKeyField()->setText(QString::fromUtf8(GetParam().accessKey));
    dialog.secretKeyField()->setText(QString::fromUtf8(GetParam().secretKey));
    dialog.bucketField()->setText(QString::fromUtf8(GetParam().bucket));

    QCoro::waitFor(dialog.connectToBucket());

    EXPECT_EQ(status(), QString::fromUtf8(GetParam().message));
    EXPECT_EQ(dialog.bucketField()->text(), QString::fromUtf8(GetParam().bucket));
    EXPECT_FALSE(dialog.isHidden() && dialog.result() == QDialog::Accepted);
}

INSTANTIATE_TEST_SUITE_P(Fields, S3ConnectionDialogValidation,
                         ::testing::Values(Validation{" \t ", "secret", "b", "Please enter an access key"},
                                           Validation{"AKID", "", "b", "Please enter a secret key"},
                                           Validation{"AKID", "secret", "  ", "Please enter a bucket name"}));

TEST_F(S3ConnectionDialogTest, ListsProfilesAndFillsKeysFromThem)
{
    m_dir.file(QStringLiteral("credentials"),
               "[default]\naws_access_key_id = AKIADEFAULT\naws_secret_access_key = defaultsecret\n"
               "[nokeys]\naws_access_key_id = AKIAHALF\n");
    m_dir.file(QStringLiteral("config"),
               "[profile sso]\nsso_session = corp\nregion = eu-west-3\n"
               "[default]\nregion = ap-northeast-1\n");
    S3ConnectionDialog& dialog = open();

    ASSERT_EQ(dialog.profilePopup()->count(), 4);
    EXPECT_TRUE(dialog.profilePopup()->isEnabled());
    EXPECT_EQ(dialog.profilePopup()->itemText(1), QStringLiteral("default"));
    EXPECT_EQ(dialog.profilePopup()->itemText(2), QStringLiteral("nokeys \u2014 role / credential process"));
    EXPECT_EQ(dialog.profilePopup()->itemText(3), QStringLiteral("sso \u2014 SSO (aws sso login)"));

    dialog.profilePopup()->setCurrentIndex(1);
    EXPECT_EQ(dialog.accessKeyField()->text(), QStringLiteral("AKIADEFAULT"));
    EXPECT_EQ(dialog.secretKeyField()->text(), QStringLiteral("defaultsecret"));
    EXPECT_EQ(dialog.regionField()->text(), QStringLiteral("ap-northeast-1"));

    dialog.profilePopup()->setCurrentIndex(3);
    EXPECT_TRUE(dialog.accessKeyField()->text().isEmpty());
    EXPECT_FALSE(dialog.accessKeyField()->isEnabled());
    EXPECT_FALSE(dialog.secretKeyField()->isEnabled());
    EXPECT_EQ(dialog.accessKeyField()->placeholderText(), QStringLiteral("(provided by AWS profile loader)"));
    EXPECT_EQ(dialog.regionField()->text(), QStringLiteral("eu-west-3"));
    // Signed by the profile: the keys are not asked for, the bucket is.
    QCoro::waitFor(dialog.connectToBucket());
    EXPECT_EQ(status(), QStringLiteral("Please enter a bucket name"));

    dialog.profilePopup()->setCurrentIndex(0);
    EXPECT_TRUE(dialog.accessKeyField()->isEnabled());
    EXPECT_TRUE(dialog.accessKeyField()->text().isEmpty());
    EXPECT_EQ(dialog.accessKeyField()->placeholderText(), QStringLiteral("AKIAIOSFODNN7EXAMPLE"));
}

}  // namespace
