// Feeds arbitrary bytes as a desktop entry the user's disk holds: a
// launcher the application remover reads for its name, its identifier and
// the program its Exec line runs. The program it names is never empty
// words or a text holding NUL, and reading the same bytes twice gives the
// same entry.

#include "FuzzSeeds.h"
#include "Quillmast/model/platform/DesktopEntry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds({
        "[Desktop Entry]\nType=Application\nName=Foo\nName[de]=Fuh\nExec=env A=1 B=\"two words\" "
        "/home/ann/Applications/Foo.AppImage %U\nIcon=foo\n",
        "# a Flatpak export\n[Desktop Entry]\nType=Application\nName=Paint\nExec=/usr/bin/flatpak run "
        "--branch=stable org.x.Paint\nX-Flatpak=org.x.Paint\n\n[Desktop Action new]\nName=New\nExec=x\n",
        "[Desktop Entry]\nType=Link\nName=Web\nURL=https://example.org\n",
        "[Desktop Entry]\nType=Application\nName=Quoted\nExec=\"/opt/a b/c\" '--x' \\\\\"\n",
        "[Desktop Entry]\nType=Application\nName=Quillmast\nExec=\"/usr/bin/quillmast\"\nHidden=true\n"
        "X-GNOME-Autostart-enabled=false\n",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<DesktopEntry> entry = DesktopEntry::parse(bytes);
    if (!entry)
        return 0;
    const QString program = entry->program();
    if (program.contains(QChar(0)))
        std::abort();
    if (entry->isApplication() != (entry->type == QLatin1String("Application")))
        std::abort();
    const std::optional<DesktopEntry> again = DesktopEntry::parse(bytes);
    if (!again || again->name != entry->name || again->exec != entry->exec || again->program() != program
        || again->hidden != entry->hidden || again->autostartEnabled != entry->autostartEnabled)
        std::abort();
    return 0;
}
