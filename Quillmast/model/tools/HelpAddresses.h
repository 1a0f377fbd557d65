#pragma once

#include <QString>
#include <QUrl>

#include <optional>

class UserDefaults;

// Where Help > Quillmast Help, Submit a Bug... and Request a Feature...
// lead: the settings "helpPageURL", "bugReportURL" and "featureRequestURL",
// else the application's own help page and its sections. No address is
// built into the program.
class HelpAddresses
{
public:
    static inline const QString helpPageKey = QStringLiteral("helpPageURL");
    static inline const QString bugReportKey = QStringLiteral("bugReportURL");
    static inline const QString featureRequestKey = QStringLiteral("featureRequestURL");
    static inline const QString bugReportSection = QStringLiteral("report-a-bug");
    static inline const QString featureRequestSection = QStringLiteral("request-a-feature");

    // helpPage: the installed help page's path.
    explicit HelpAddresses(const UserDefaults& defaults, QString helpPage = installedHelpPage());

    // None when the stored address is not a valid URL.
    std::optional<QUrl> helpPage() const;
    std::optional<QUrl> bugReport() const;
    std::optional<QUrl> featureRequest() const;

    // share/quillmast/help/index.html beside the running program's folder.
    static QString installedHelpPage();

private:
    std::optional<QUrl> address(const QString& key, const QString& section) const;

    const UserDefaults& m_defaults;
    QString m_helpPage;
};
