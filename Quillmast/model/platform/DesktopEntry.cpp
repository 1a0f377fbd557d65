/*
 * Reads the main group of a desktop entry from raw bytes into plain fields, and works out from the
 * Exec line which program it starts. Parsing fails as a whole on malformed data or a missing
 * group, while a missing key just leaves its field empty.
 */
#include "Quillmast/model/platform/DesktopEntry.h"

#include "TessalCore/core/PathCodec.h"

#include <glib.h>

#include <memory>

namespace {

constexpr const char* kGroup = "Desktop Entry";

struct KeyFileFree
{
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

QString stringValue(GKeyFile* file, const char* key)
{
    gchar* value = g_key_file_get_string(file, kGroup, key, nullptr);
    // A missing key gives an empty string, on which the two flags in parse rely: no Hidden means
    // not hidden, no autostart key means enabled.
    if (!value)
        return {};
    const QString text = PathCodec::decode(QByteArray(value));
    g_free(value);
    return text;
}

bool isAssignment(const QString& word)
{
    const qsizetype equals = word.indexOf(QLatin1Char('='));
    // "LANG=C" counts; "=x" has no name before the sign, and "/opt/a=b/run" has a slash there, so
    // it is a path.
    return equals > 0 && !word.left(equals).contains(QLatin1Char('/'));
}

}  // namespace

std::optional<DesktopEntry> DesktopEntry::parse(const QByteArray& bytes)
{
    std::unique_ptr<GKeyFile, KeyFileFree> file(g_key_file_new());
    if (!g_key_file_load_from_data(file.get(), bytes.constData(), gsize(bytes.size()), G_KEY_FILE_NONE,
                                   nullptr))
        return std::nullopt;
    if (!g_key_file_has_group(file.get(), kGroup))
        return std::nullopt;
    DesktopEntry entry;
    entry.type = stringValue(file.get(), "Type");
    entry.name = stringValue(file.get(), "Name");
    entry.exec = stringValue(file.get(), "Exec");
    entry.icon = stringValue(file.get(), "Icon");
    entry.flatpakId = stringValue(file.get(), "X-Flatpak");
    entry.hidden = stringValue(file.get(), "Hidden") == QLatin1String("true");
    entry.autostartEnabled = stringValue(file.get(), "X-GNOME-Autostart-enabled") != QLatin1String("false");
    return entry;
}

QString DesktopEntry::program() const
{
    const QByteArray line = PathCodec::encode(exec);
    // The shell parser takes a C string and would silently stop at an embedded NUL.
    if (line.contains('\0'))
        return {};
    gint count = 0;
    gchar** words = nullptr;
    // Fails on unbalanced quotes and on an empty line; words is not set then, so there is nothing
    // to free.
    if (!g_shell_parse_argv(line.constData(), &count, &words, nullptr))
        return {};
    QStringList argv;
    for (gint i = 0; i < count; ++i)
        argv.append(PathCodec::decode(QByteArray(words[i])));
    g_strfreev(words);
    qsizetype first = 0;
    // Skips env and its assignments: "env LANG=C viewer %U" answers "viewer", and "env LANG=C"
    // alone answers an empty string.
    if (!argv.isEmpty() && argv.first() == QLatin1String("env")) {
        first = 1;
        while (first < argv.size() && isAssignment(argv.at(first)))
            ++first;
    }
    return first < argv.size() ? argv.at(first) : QString();
}
