/*
 * The name decides first: an unknown type or a previewed one returns before head is looked at, so
 * only other known types reach the binary check.
 */
#include "Quillmast/model/viewer/ViewerModeChoice.h"

#include "Quillmast/model/viewer/BinarySniffer.h"
#include "Quillmast/model/viewer/UniformTypes.h"

FileViewerMode ViewerModeChoice::choose(const QString& fileName, QByteArrayView head, FileViewerMode current)
{
    const QString type = UniformTypes::typeFor(fileName);
    if (type == UniformTypes::defaultType)
        return current;
    if (UniformTypes::isPreviewed(type))
        return FileViewerMode::preview;
    return BinarySniffer::isBinary(head) ? FileViewerMode::hex : FileViewerMode::text;
}
