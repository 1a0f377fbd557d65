/*
 * Turns the theme files of one folder into records, in two stages that fail separately. listNames
 * opens the folder and throws when it cannot, which load logs and answers with an empty list.
 * loadFile handles each name that passes the suffix test and returns nothing for a bad file, so
 * one bad file does not stop the rest.
 */
#include "Quillmast/ui/theme/ThemeFolder.h"

#include "Quillmast/ui/theme/CustomThemeFormat.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/DirectoryReader.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/runtime/DiagnosticLog.h"

#include <cerrno>
#include <fcntl.h>

namespace {

const QString logCategory = QStringLiteral("themes");

bool isThemeFileName(const QString& name)
{
    return name.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
}

}  // namespace

ThemeFolder::ThemeFolder(QString path, DiagnosticLog& log)
    : m_path(std::move(path))
    , m_log(log)
{
}

QList<ThemeRecord> ThemeFolder::load() const
{
    std::vector<QByteArray> names;
    try {
        names = listNames();
    } catch (const PlatformException& error) {
        m_log.log(
            logCategory,
            QStringLiteral("cannot list the themes folder: %1").arg(error.error().localizedDescription()));
        return {};
    }

    QList<ThemeRecord> themes;
    for (const QByteArray& name : names) {
        const QString fileName = PathCodec::decode(name);
        if (!isThemeFileName(fileName))
            continue;
        if (std::optional<ThemeRecord> theme = loadFile(m_path + QLatin1Char('/') + fileName))
            themes.append(std::move(*theme));
    }
    return themes;
}

std::vector<QByteArray> ThemeFolder::listNames() const
{
    // O_DIRECTORY makes open fail with ENOTDIR when the path is not a folder, and O_CLOEXEC keeps
    // the descriptor out of programs started later.
    const FileDescriptor folder(
        ::open(PathCodec::encode(m_path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // errno still holds the reason from open, so no other system call may come between.
    if (!folder.isValid())
        throw PlatformException(PlatformError::fromErrno(errno, m_path));
    return DirectoryReader::names(folder.get(), m_path, false);
}

std::optional<ThemeRecord> ThemeFolder::loadFile(const QString& path) const
{
    QByteArray json;
    try {
        json = RegularFileReader::read(path);
    } catch (const TessalError& error) {
        m_log.log(logCategory,
                  QStringLiteral("skipped the theme file %1: %2").arg(path, error.errorDescription()));
        return std::nullopt;
    }
    CustomThemeFormat::Decoded decoded = CustomThemeFormat::decode(json);
    if (!decoded.theme)
        m_log.log(logCategory, QStringLiteral("skipped the theme file %1: %2").arg(path, decoded.problem));
    // A member of a local is not moved implicitly on return; without std::move the whole record
    // would be copied.
    return std::move(decoded.theme);
}
