// Feeds arbitrary bytes as one XML member of an office document, read as
// Office Open XML and as OpenDocument: the text never outgrows its limit
// and reading the same bytes twice gives the same text.

#include "FuzzSeeds.h"
#include "Quillmast/model/search/OfficeDocumentText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds({
        "<?xml version=\"1.0\"?><w:document><w:body><w:p><w:r><w:t>a &amp; b &#x41;</w:t></w:r><w:tab/>"
        "<w:br/></w:p></w:body></w:document>",
        "<sst><si><t><![CDATA[x]]></t></si></sst><row><c><v>1</v></c></row>",
        "<office:text><text:p>one<text:s text:c=\"3\"/>two<text:line-break/></text:p><table:table-row>"
        "<table:table-cell/></table:table-row><!-- c --></office:text>",
        "<w:t a='>' b=\">\">AT&T &#xD800; &foo;</w:t><w:t attr=\"open>",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const bool openDocument : {false, true}) {
        const QString text = OfficeDocumentText::extract(xml, openDocument);
        if (text.toUtf8().size() > 20 * 1024 * 1024 * 3
            || text != OfficeDocumentText::extract(xml, openDocument))
            std::abort();
    }
    return 0;
}
