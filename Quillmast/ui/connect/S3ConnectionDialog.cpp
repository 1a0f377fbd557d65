#include "Quillmast/ui/connect/S3ConnectionDialog.h"

#include "Quillmast/model/connect/ConnectionSession.h"
#include "Quillmast/model/connect/S3ConnectionForm.h"
#include "Quillmast/ui/connect/ConnectionDialogForm.h"
#include "Quillmast/ui/connect/SingleLineTextFields.h"
#include "TessalCore/s3/AWSProfileLoader.h"
#include "TessalCore/s3/S3Provider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kLabelWidth = 80;
const QString kExampleAccessKey = QStringLiteral("AKIAIOSFODNN7EXAMPLE");
const QString kExampleSecretKey = QStringLiteral("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY");
const QString kProfileKeyPlaceholder = QStringLiteral("(provided by AWS profile loader)");

struct Preset
{
    QString title;
    // Empty: the region field keeps what it holds.
    QString region;
    bool endpointEnabled;
    QString endpointPlaceholder;
};

const QList<Preset>& presets()
{
    static const QList<Preset> all{
        {QStringLiteral("Amazon S3"), QStringLiteral("us-east-1"), false,
         QStringLiteral("(default AWS endpoint)")},
        {QStringLiteral("MinIO"), QStringLiteral("us-east-1"), true, QStringLiteral("http://localhost:9000")},
        {QStringLiteral("DigitalOcean Spaces"), QStringLiteral("nyc3"), true,
         QStringLiteral("https://nyc3.digitaloceanspaces.com")},
        {QStringLiteral("Backblaze B2"), QStringLiteral("us-west-004"), true,
         QStringLiteral("https://s3.us-west-004.backblazeb2.com")},
        {QStringLiteral("Custom S3-Compatible"), QString(), true, QStringLiteral("https://s3.example.com")},
    };
    return all;
}

QLabel* formLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedWidth(kLabelWidth);
    return label;
}

}  // namespace

const QStringList S3ConnectionDialog::presetTitles = [] {
    QStringList titles;
    for (const Preset& preset : presets())
        titles.append(preset.title);
    return titles;
}();

S3ConnectionDialog::S3ConnectionDialog(ConnectionDialogServices services, QWidget* parent)
    : QDialog(parent)
    , m_services(std::move(services))
    , m_session(
          new ConnectionSession(StoredCredential::CredentialType::s3, m_services.sessionServices(), this))
    , m_form(new ConnectionDialogForm(*this, m_services.pause))
    , m_provider(new QComboBox(this))
    , m_profile(new QComboBox(this))
    , m_accessKey(new QLineEdit(this))
    , m_secretKey(new QLineEdit(this))
    , m_region(new QLineEdit(QStringLiteral("us-east-1"), this))
    , m_bucket(new QLineEdit(this))
    , m_endpoint(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Connect to S3 Storage"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    m_secretKey->setEchoMode(QLineEdit::Password);
    m_region->setPlaceholderText(QStringLiteral("us-east-1"));
    m_region->setFixedWidth(120);
    m_bucket->setPlaceholderText(QStringLiteral("my-bucket"));
    m_provider->addItems(presetTitles);
    setProfileMode(false);
    buildControls();
    loadProfilesIntoPopup();
    SingleLineTextFields::apply(this);
    connect(m_provider, &QComboBox::currentIndexChanged, this, [this] { updateFieldsForProvider(); });
    connect(m_profile, &QComboBox::currentIndexChanged, this, [this](int index) { profileChanged(index); });
    connect(m_form->connectButton(), &QPushButton::clicked, this, [this] { connectToBucket(); });
    connect(m_form->cancelButton(), &QPushButton::clicked, this, &QDialog::reject);
    updateFieldsForProvider();
}

S3ConnectionDialog::~S3ConnectionDialog() = default;

void S3ConnectionDialog::buildControls()
{
    // No saved list, no keychain and no test here: S3 connections are made,
    // not saved, from this dialog.
    m_form->savedRow()->hide();
    m_form->saveCredentialsCheckbox()->hide();
    m_form->testButton()->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(16);
    const std::pair<const char*, QWidget*> rows[] = {
        {"Provider:", m_provider},    {"Profile:", m_profile}, {"Access Key:", m_accessKey},
        {"Secret Key:", m_secretKey}, {"Region:", m_region},   {"Bucket:", m_bucket},
        {"Endpoint:", m_endpoint},
    };
    int row = 0;
    for (const auto& [title, control] : rows) {
        grid->addWidget(formLabel(QString::fromUtf8(title), this), row, 0);
        grid->addWidget(control, row, 1, control == m_region ? Qt::AlignLeft : Qt::Alignment());
        ++row;
    }
    column->addLayout(grid);
    column->addSpacing(8);
    column->addWidget(m_form->statusRow());
    column->addStretch();
    column->addWidget(m_form->buttonRow());
    resize(480, 430);
}

void S3ConnectionDialog::showAsSheet(QWidget* parent)
{
    if (parent && parentWidget() != parent)
        setParent(parent, windowFlags());
    setWindowModality(Qt::WindowModal);
    open();
}

void S3ConnectionDialog::updateFieldsForProvider()
{
    const int index = m_provider->currentIndex();
    if (index < 0 || index >= presets().size())
        return;
    const Preset& preset = presets()[index];
    m_endpoint->clear();
    m_endpoint->setPlaceholderText(preset.endpointPlaceholder);
    m_endpoint->setEnabled(preset.endpointEnabled);
    if (!preset.region.isEmpty())
        m_region->setText(preset.region);
}

void S3ConnectionDialog::loadProfilesIntoPopup()
{
    m_profiles = AWSProfileLoader::loadAll();
    m_profile->clear();
    m_profile->addItem(QStringLiteral("(none \u2014 enter manually)"));
    for (const AWSProfile& profile : m_profiles) {
        QString title = profile.name;
        if (S3Provider::isSSOProfile(profile.name))
            title += QStringLiteral(" \u2014 SSO (aws sso login)");
        else if (profile.requiresExternalAuth())
            title += QStringLiteral(" \u2014 role / credential process");
        m_profile->addItem(title);
    }
    if (m_profiles.isEmpty()) {
        m_profile->setEnabled(false);
        m_profile->setToolTip(
            QStringLiteral("No AWS profiles found in ~/.aws/credentials or ~/.aws/config."));
    } else {
        m_profile->setToolTip(
            QStringLiteral("Pick a profile to pre-fill access key, secret key, and region. "
                           "SSO / role-chained profiles connect via the AWS config loader."));
    }
}

void S3ConnectionDialog::profileChanged(int index)
{
    const qsizetype at = index - 1;
    if (at < 0 || at >= m_profiles.size()) {
        setProfileMode(false);
        return;
    }
    const AWSProfile& profile = m_profiles[at];
    if (profile.region && !profile.region->isEmpty())
        m_region->setText(*profile.region);
    if (profile.requiresExternalAuth()) {
        setProfileMode(true);
        return;
    }
    setProfileMode(false);
    m_accessKey->setText(*profile.accessKeyId);
    m_secretKey->setText(*profile.secretAccessKey);
}

void S3ConnectionDialog::setProfileMode(bool externalAuth)
{
    if (externalAuth) {
        m_accessKey->clear();
        m_secretKey->clear();
    }
    m_accessKey->setPlaceholderText(externalAuth ? kProfileKeyPlaceholder : kExampleAccessKey);
    m_secretKey->setPlaceholderText(externalAuth ? kProfileKeyPlaceholder : kExampleSecretKey);
    m_accessKey->setEnabled(!externalAuth);
    m_secretKey->setEnabled(!externalAuth);
}

std::optional<AWSProfile> S3ConnectionDialog::selectedExternalAuthProfile() const
{
    const qsizetype at = m_profile->currentIndex() - 1;
    if (at < 0 || at >= m_profiles.size() || !m_profiles[at].requiresExternalAuth())
        return std::nullopt;
    return m_profiles[at];
}

QCoro::Task<> S3ConnectionDialog::connectToBucket()
{
    S3FormFields fields;
    fields.accessKey = m_accessKey->text();
    fields.secretKey = m_secretKey->text();
    fields.region = m_region->text();
    fields.bucket = m_bucket->text();
    fields.endpoint = m_endpoint->text();
    if (const std::optional<AWSProfile> profile = selectedExternalAuthProfile())
        fields.signingProfile = profile->name;
    const S3ConnectionForm::Built built = S3ConnectionForm::buildConfig(fields);
    if (!built.config) {
        m_form->showError(built.error);
        co_return;
    }

    QPointer<S3ConnectionDialog> self(this);
    setConnecting(true);
    m_form->showProgress(QStringLiteral("Connecting..."), true);
    const auto provider = std::make_shared<S3Provider>(*built.config);
    auto connecting = m_session->connectProvider(provider, S3ConnectionForm::host(*built.config));
    const std::optional<ConnectionSession::Failure> failure = co_await connecting;
    if (!self)
        co_return;
    setConnecting(false);
    if (failure) {
        m_form->showError(failure->alertText());
        co_return;
    }
    // The owner may let go of this dialog once it has the connection.
    const OnConnect onConnect = m_onConnect;
    accept();
    if (onConnect)
        onConnect(provider, S3ConnectionForm::record(*built.config));
}

void S3ConnectionDialog::setConnecting(bool busy)
{
    for (QWidget* control : std::initializer_list<QWidget*>{m_provider, m_accessKey, m_secretKey, m_region,
                                                            m_bucket, m_endpoint, m_form->connectButton()})
        control->setEnabled(!busy);
    if (!busy) {
        // Back to what the preset and the profile allow.
        const int preset = m_provider->currentIndex();
        m_endpoint->setEnabled(preset >= 0 && preset < presets().size() && presets()[preset].endpointEnabled);
        const bool externalAuth = selectedExternalAuthProfile().has_value();
        m_accessKey->setEnabled(!externalAuth);
        m_secretKey->setEnabled(!externalAuth);
    }
    m_form->setBusy(busy);
}
