/*
 * Shares one default format, whose empty encoding makes canSave() false.
 */
#include "Quillmast/model/diff/DiffFileFormat.h"

const DiffFileFormat& DiffFileFormat::readOnly()
{
    static const DiffFileFormat format;
    return format;
}
