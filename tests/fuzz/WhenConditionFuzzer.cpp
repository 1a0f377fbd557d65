// Feeds arbitrary bytes as a context-menu item's "when" text, which the
// author of any plug-in writes. The first byte chooses the items the menu
// acts on. A condition never depends on the items' order, and an
// alternative that fits no term makes the whole condition hold.

#include "FuzzSeeds.h"
#include "Quillmast/model/plugins/WhenCondition.h"
#include "TessalCore/core/FileItem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds({
        "\x01"
        "extension:md, markdown",
        "\x02"
        "name:Makefile",
        "\x07"
        "isDirectory || isFile",
        "\x04"
        "selectedCount > 0",
        "\x05"
        " isFile||filesOnly",
        "\x03"
        "extension:,, ,",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t shape = data[0];
    const QString condition = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // Bits 0-1: how many items; bits 2-4: which of them are folders.
    QList<FileItem> items;
    static const char* const names[] = {"README.md", "Makefile", "a.b.txt"};
    for (int index = 0; index < (shape & 3) && index < 3; ++index) {
        FileItem item;
        item.setNameInFolder(QStringLiteral("/tmp"), QString::fromLatin1(names[index]));
        item.setDirectory(shape & (4 << index));
        items.append(item);
    }
    const bool holds = WhenCondition::holds(condition, items);
    QList<FileItem> reversed = items;
    std::reverse(reversed.begin(), reversed.end());
    if (WhenCondition::holds(condition, reversed) != holds)
        std::abort();
    if (!WhenCondition::holds(QStringLiteral("unknownTerm || ") + condition, items))
        std::abort();
    return 0;
}
