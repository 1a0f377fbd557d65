#pragma once

#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/ui/connect/ConnectionDialogServices.h"
#include "TessalCore/s3/AWSProfile.h"

#include <QDialog>
#include <QList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ConnectionDialogForm;
class ConnectionSession;
class QComboBox;
class QLineEdit;
class TessalProvider;

// "Connect to S3 Storage": one bucket of Amazon S3 or an S3-compatible
// service. Five presets fill in a region and hint at the endpoint; the AWS
// profiles of the user's shared files either fill in the keys and region or,
// without static keys (single sign-on, roles), sign by name. A connection
// that succeeds goes to onConnect (with a record unless a profile signs) and
// the dialog closes; nothing is saved to the keychain here. A view of its
// ConnectionSession, which connects on the I/O pool.
class S3ConnectionDialog : public QDialog
{
    Q_OBJECT

public:
    using OnConnect = std::function<void(std::shared_ptr<TessalProvider>, std::optional<StoredCredential>)>;

    // The preset titles, in the order of the provider list.
    static const QStringList presetTitles;

    explicit S3ConnectionDialog(ConnectionDialogServices services, QWidget* parent = nullptr);
    ~S3ConnectionDialog() override;

    void setOnConnect(OnConnect onConnect) { m_onConnect = std::move(onConnect); }
    void showAsSheet(QWidget* parent);

    ConnectionDialogForm& form() const { return *m_form; }
    QComboBox* providerPopup() const { return m_provider; }
    QComboBox* profilePopup() const { return m_profile; }
    QLineEdit* accessKeyField() const { return m_accessKey; }
    QLineEdit* secretKeyField() const { return m_secretKey; }
    QLineEdit* regionField() const { return m_region; }
    QLineEdit* bucketField() const { return m_bucket; }
    QLineEdit* endpointField() const { return m_endpoint; }
    const QList<AWSProfile>& loadedProfiles() const { return m_profiles; }

    // Validates, connects and hands the provider on.
    QCoro::Task<> connectToBucket();

private:
    void buildControls();
    void updateFieldsForProvider();
    void loadProfilesIntoPopup();
    void profileChanged(int index);
    void setProfileMode(bool externalAuth);
    std::optional<AWSProfile> selectedExternalAuthProfile() const;
    void setConnecting(bool busy);

    ConnectionDialogServices m_services;
    ConnectionSession* m_session;
    ConnectionDialogForm* m_form;
    QComboBox* m_provider;
    QComboBox* m_profile;
    QLineEdit* m_accessKey;
    QLineEdit* m_secretKey;
    QLineEdit* m_region;
    QLineEdit* m_bucket;
    QLineEdit* m_endpoint;
    QList<AWSProfile> m_profiles;
    OnConnect m_onConnect;
};
