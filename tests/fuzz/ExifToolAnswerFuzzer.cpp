// Feeds arbitrary bytes as exiftool's JSON answer, which the tags of any
// image a plug-in asks about can shape. Every key found carries one of the
// five prefixes, and every value is text, a number, a boolean or a list of those.

#include "FuzzSeeds.h"
#include "Quillmast/model/plugins/PluginNative.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds({
        R"([{"SourceFile":"/a.jpg","IFD0:Make":"Q","IFD0:Orientation":6,"ExifIFD:ExposureTime":0.01,
            "GPS:GPSLatitude":48.5,"IPTC:Keywords":["a",{"b":1},[2]],"File:ImageWidth":1,"File:ImageHeight":1,
            "File:ColorComponents":3}])",
        R"([{"SourceFile":"/t.jpg","ExifTool:Error":"File format error","File:FileSize":40}])",
        R"([{"PNG:ColorType":6,"PNG:ImageWidth":2,"GPS:GPS":"x",":":1,"IFD0:":null}])",
        "[[[[[[[[[[[[]]]]]]]]]]]]",
        "",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QVariantMap properties = PluginNative::imageProperties(bytes);
    static const QStringList prefixes{"TIFF.", "Exif.", "GPS.", "IPTC.", "Image."};
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        if (std::none_of(prefixes.begin(), prefixes.end(), [&](const QString& prefix) { return it.key().startsWith(prefix); }))
            std::abort();
        const QVariantList values = it.value().typeId() == QMetaType::QVariantList ? it.value().toList() : QVariantList{it.value()};
        if (values.isEmpty())
            std::abort();
        for (const QVariant& value : values) {
            const int type = value.typeId();
            if (type != QMetaType::QString && type != QMetaType::Double && type != QMetaType::Bool)
                std::abort();
        }
    }
    return 0;
}
