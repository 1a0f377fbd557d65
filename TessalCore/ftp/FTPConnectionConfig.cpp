/*
 * Derives the texts a connection record is shown and dialled with, and converts the record to and
 * from JSON. displayURL is for people, baseURL and curlUserArg are for curl, so the two URLs can
 * differ for one record. fromJson reads what toJson writes and gives no record at all when a
 * required entry has the wrong type.
 */
#include "TessalCore/ftp/FTPConnectionConfig.h"

#include "TessalCore/core/UrlHost.h"

#include <QJsonValue>

#include <cmath>
#include <ostream>

namespace {

const QString kAnonymous = QStringLiteral("anonymous");

// JSON numbers are doubles: only whole values that fit count as a port.
bool readInteger(const QJsonValue& value, qint64& into)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // 9.0e15 lies below 2^53, where a double still holds whole numbers exactly; 21.5 fails the
    // first test, and so does NaN, which is unequal to itself.
    if (std::trunc(number) != number || std::abs(number) > 9.0e15)
        return false;
    into = qint64(number);
    return true;
}

}  // namespace

QString FTPConnectionConfig::displayURL() const
{
    QString url = useTLS ? QStringLiteral("ftps://") : QStringLiteral("ftp://");
    if (username != kAnonymous)
        url += username + QLatin1Char('@');
    return url + UrlHost::bracketed(host) + QLatin1Char(':') + QString::number(port);
}

QString FTPConnectionConfig::baseURL() const
{
    const QString scheme = useTLS && port == 990 ? QStringLiteral("ftps://") : QStringLiteral("ftp://");
    return scheme + UrlHost::bracketed(host) + QLatin1Char(':') + QString::number(port);
}

QString FTPConnectionConfig::curlUserArg() const
{
    const QString secret = password.value_or(QString());
    if (!secret.isEmpty())
        return username + QLatin1Char(':') + secret;
    // Looser than displayURL's test: "Anonymous" is shown as a user there but still gets the
    // anonymous password here.
    if (username.compare(kAnonymous, Qt::CaseInsensitive) == 0)
        return username + QLatin1Char(':') + anonymousPassword;
    // The colon stays even without a password, since curl prompts for one when given a bare user
    // name.
    return username + QLatin1Char(':');
}

QJsonObject FTPConnectionConfig::toJson() const
{
    QJsonObject object{{QStringLiteral("host"), host},
                       {QStringLiteral("port"), port},
                       {QStringLiteral("username"), username},
                       {QStringLiteral("useTLS"), useTLS}};
    // An empty password is still written, so it reads back as empty and not as absent, which would
    // compare as a different record.
    if (password)
        object.insert(QStringLiteral("password"), *password);
    return object;
}

std::optional<FTPConnectionConfig> FTPConnectionConfig::fromJson(const QJsonObject& object)
{
    const QJsonValue host = object.value(QStringLiteral("host"));
    const QJsonValue username = object.value(QStringLiteral("username"));
    const QJsonValue useTLS = object.value(QStringLiteral("useTLS"));
    const QJsonValue password = object.value(QStringLiteral("password"));
    FTPConnectionConfig config;
    if (!host.isString() || !username.isString() || !useTLS.isBool()
        || !readInteger(object.value(QStringLiteral("port")), config.port))
        return std::nullopt;
    if (!password.isUndefined() && !password.isNull()) {
        if (!password.isString())
            return std::nullopt;
        config.password = password.toString();
    }
    config.host = host.toString();
    config.username = username.toString();
    config.useTLS = useTLS.toBool();
    return config;
}

void PrintTo(const FTPConnectionConfig& config, std::ostream* os)
{
    // Never the password: test output ends up in logs.
    *os << config.displayURL().toStdString() << (config.password ? " (with password)" : "");
}
