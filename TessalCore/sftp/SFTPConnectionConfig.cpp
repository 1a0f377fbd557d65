/*
 * Turns one connection record into the texts and ssh arguments other code needs, and moves it to
 * and from JSON. An empty optional text counts as absent when texts and arguments are built,
 * through isPresent, while equality and JSON keep nil and empty apart. jumpHostArgs picks between
 * an inner ssh command and "-J" by whether the jump host has its own key. fromJson is all or
 * nothing: one field of the wrong type yields no record at all. No call changes the record, so the
 * methods may be called in any order.
 */
#include "TessalCore/sftp/SFTPConnectionConfig.h"

#include "TessalCore/sftp/SSHQuoting.h"

#include <QJsonValue>

#include <ostream>

namespace {

// Decides presence for the derived texts: nil and "" both give false, so an emptied jump host
// field switches the jump off instead of yielding a target without a host.
bool isPresent(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// The jump target: "jumpuser@" when a jump user is set, then the jump host.
QString jumpTarget(const SFTPConnectionConfig& config)
{
    // The dereference needs a jump host that is set; jumpHostArgs checks that before it calls
    // here.
    QString target = *config.jumpHost;
    if (isPresent(config.jumpUsername))
        target.prepend(*config.jumpUsername + QLatin1Char('@'));
    return target;
}

// An "é" stored as one code point equals an "e" followed by a combining accent, since both
// decompose to the same form D. Texts that are already identical skip the normalizing.
bool sameText(const QString& a, const QString& b)
{
    return a == b || a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

// nil equals only nil: nil against "" is false here, although both count as absent when arguments
// are built.
bool sameText(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (!a || !b)
        return !a && !b;
    return sameText(*a, *b);
}

// A nil value leaves its key out instead of writing null. An empty text is written, so it comes
// back from fromJson as empty and the record still compares equal.
template <typename Value>
void putOptional(QJsonObject& object, const char* key, const std::optional<Value>& value)
{
    if (value)
        object.insert(QLatin1String(key), *value);
}

// Absent and null read as nil; another type fails the whole record.
bool readText(const QJsonObject& object, const char* key, std::optional<QString>& into)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    into = value.toString();
    return true;
}

bool readInteger(const QJsonValue& value, qint64& into)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (number != double(qint64(number)))
        return false;
    into = qint64(number);
    return true;
}

}  // namespace

QString SFTPConnectionConfig::sshTarget() const
{
    return username + QLatin1Char('@') + host;
}

QString SFTPConnectionConfig::sessionFingerprint() const
{
    // For user bob on host h with jump host gate and nothing else set, the text is
    // "sftp:bob@h:22|via:@gate:22". The "@" stays without a jump user, and an absent jump port
    // reads the same as an explicit 22.
    QString text = QStringLiteral("sftp:") + sshTarget() + QLatin1Char(':') + QString::number(port);
    if (isPresent(jumpHost))
        text += QStringLiteral("|via:") + jumpUsername.value_or(QString()) + QLatin1Char('@') + *jumpHost
            + QLatin1Char(':') + QString::number(jumpPort.value_or(22));
    return text;
}

QString SFTPConnectionConfig::displayURL() const
{
    QString text = QStringLiteral("sftp://") + sshTarget() + QLatin1Char(':') + QString::number(port);
    if (isPresent(jumpHost))
        text += QStringLiteral(" via ") + jumpUsername.value_or(QString()) + QLatin1Char('@') + *jumpHost;
    return text;
}

QStringList SFTPConnectionConfig::jumpHostArgs(const QString& hostKeyChecking, const QString& sshProgram,
                                               const QStringList& leadingOptions) const
{
    if (!isPresent(jumpHost))
        return {};
    // An explicit 22 is treated like no port, since ssh uses 22 by default; only another port adds
    // an argument.
    const bool customPort = jumpPort && *jumpPort != 22;
    // "-J" has no place for a key of its own, so a jump key needs a complete inner ssh command,
    // handed over as ProxyCommand.
    if (isPresent(jumpKeyPath)) {
        // ssh hands the ProxyCommand to the user's shell, so every piece
        // that came from the record is quoted for it.
        QString command = SSHQuoting::forShell(sshProgram);
        for (const QString& option : leadingOptions)
            command += QLatin1Char(' ') + SSHQuoting::forShell(option);
        command += QStringLiteral(" -i ") + SSHQuoting::forShell(*jumpKeyPath);
        command += QStringLiteral(" -o StrictHostKeyChecking=") + hostKeyChecking;
        if (customPort)
            command += QStringLiteral(" -p ") + QString::number(*jumpPort);
        // ssh itself replaces %h and %p with the final server's host and port, and -W ties the
        // inner ssh's input and output to that address. They must stay as written here.
        command += QStringLiteral(" -W %h:%p ") + SSHQuoting::forShell(jumpTarget(*this));
        return {QStringLiteral("-o"), QStringLiteral("ProxyCommand=") + command};
    }
    // A chain is passed on with its spaces removed, "a, b" becoming "a,b", because "-J" takes the
    // hosts as one comma-separated word. jumpUsername and jumpPort are not added to it.
    if (jumpHost->contains(QLatin1Char(',')))
        return {QStringLiteral("-J"), QString(*jumpHost).remove(QLatin1Char(' '))};
    QString target = jumpTarget(*this);
    if (customPort)
        target += QLatin1Char(':') + QString::number(*jumpPort);
    return {QStringLiteral("-J"), target};
}

QJsonObject SFTPConnectionConfig::toJson() const
{
    QJsonObject object{{QStringLiteral("host"), host},
                       {QStringLiteral("port"), port},
                       {QStringLiteral("username"), username}};
    putOptional(object, "password", password);
    putOptional(object, "privateKeyPath", privateKeyPath);
    putOptional(object, "nickname", nickname);
    putOptional(object, "jumpHost", jumpHost);
    putOptional(object, "jumpPort", jumpPort);
    putOptional(object, "jumpUsername", jumpUsername);
    putOptional(object, "jumpKeyPath", jumpKeyPath);
    return object;
}

std::optional<SFTPConnectionConfig> SFTPConnectionConfig::fromJson(const QJsonObject& object)
{
    const QJsonValue host = object.value(QStringLiteral("host"));
    const QJsonValue username = object.value(QStringLiteral("username"));
    SFTPConnectionConfig config;
    // port is as required as host and username: a missing one fails the record, and the struct's
    // default of 22 does not step in.
    if (!host.isString() || !username.isString()
        || !readInteger(object.value(QStringLiteral("port")), config.port))
        return std::nullopt;
    config.host = host.toString();
    config.username = username.toString();
    const QJsonValue jumpPort = object.value(QStringLiteral("jumpPort"));
    // Absent and null leave jumpPort nil, but a text such as "22" fails the record, just as
    // readText does for a number in a text field.
    if (!jumpPort.isUndefined() && !jumpPort.isNull()) {
        qint64 port = 0;
        if (!readInteger(jumpPort, port))
            return std::nullopt;
        config.jumpPort = port;
    }
    if (!readText(object, "password", config.password)
        || !readText(object, "privateKeyPath", config.privateKeyPath)
        || !readText(object, "nickname", config.nickname) || !readText(object, "jumpHost", config.jumpHost)
        || !readText(object, "jumpUsername", config.jumpUsername)
        || !readText(object, "jumpKeyPath", config.jumpKeyPath))
        return std::nullopt;
    return config;
}

// Nickname and password count as well, so two records for the same login with different nicknames
// are unequal. SFTPProvider::sharesStorageWith rests on this comparison. A field added to the
// struct has to be added here too.
bool SFTPConnectionConfig::operator==(const SFTPConnectionConfig& other) const
{
    return sameText(host, other.host) && port == other.port && sameText(username, other.username)
        && sameText(password, other.password) && sameText(privateKeyPath, other.privateKeyPath)
        && sameText(nickname, other.nickname) && sameText(jumpHost, other.jumpHost)
        && jumpPort == other.jumpPort && sameText(jumpUsername, other.jumpUsername)
        && sameText(jumpKeyPath, other.jumpKeyPath);
}

void PrintTo(const SFTPConnectionConfig& config, std::ostream* os)
{
    // Never the password: test output ends up in logs.
    *os << config.displayURL().toStdString() << (config.password ? " (with password)" : "");
}
