/*
 * Carries clipboard formats to and from Qt as raw bytes under their type names, without
 * interpreting them.
 */
#include "Quillmast/ui/clipboard/MimeDataFormats.h"

#include "Quillmast/model/clipboard/ClipboardCodec.h"

#include <QMimeData>

QMimeData* MimeDataFormats::toMimeData(const ClipboardFormats& formats)
{
    auto* data = new QMimeData;
    for (auto it = formats.data.begin(); it != formats.data.end(); ++it)
        data->setData(it.key(), it.value());
    return data;
}

ClipboardFormats MimeDataFormats::fromMimeData(const QMimeData* data)
{
    ClipboardFormats formats;
    // No clipboard data reads as an empty set, the same as data with none of the types below.
    if (!data)
        return formats;
    for (const QString& type : {ClipboardCodec::uriListType, ClipboardCodec::gnomeCopiedFilesType,
                                ClipboardCodec::kdeCutSelectionType, ClipboardCodec::providerItemsType}) {
        // An absent type gets no entry, rather than an empty one.
        if (data->hasFormat(type))
            formats.data.insert(type, data->data(type));
    }
    return formats;
}
