/*
 * Turns an item, its attributes and any picture data into sections and rows of a
 * PreviewInfoColumn. The functions keep no state and append in the order the user reads, so a
 * changed order of calls changes the display. Optional values are tested first and their row left
 * out when absent, and a section whose rows are all optional is opened only once one of them is
 * known to follow. Local files and folders share the location, dates and permissions part; remote
 * items and pictures have shorter forms.
 */
#include "Quillmast/ui/preview/PreviewInfoRows.h"

#include "Quillmast/model/preview/ItemAttributes.h"
#include "Quillmast/model/preview/PreviewBinaryTest.h"
#include "Quillmast/model/preview/RemotePreviewPlan.h"
#include "Quillmast/model/preview/SpecialFileType.h"
#include "Quillmast/model/viewer/UniformTypes.h"
#include "Quillmast/ui/preview/PreviewImage.h"
#include "Quillmast/ui/preview/PreviewInfoColumn.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/local/LocalPath.h"

#include <QLocale>
#include <QMimeDatabase>

namespace {

QString dateText(const QDateTime& date)
{
    // Brought to local time first, as a date may be held in another zone, then written in the
    // system's short form.
    return QLocale::system().toString(date.toLocalTime(), QLocale::ShortFormat);
}

QString numberText(qint64 number)
{
    // The system locale may group digits, as in 1,234,567; should it return nothing, the plain
    // digits are shown.
    const QString text = QLocale::system().toString(number);
    return text.isEmpty() ? QString::number(number) : text;
}

// The rows a local file and a local folder share.
void locationDatesAndPermissions(PreviewInfoColumn& column, const FileItem& item,
                                 const ItemAttributes& attributes)
{
    column.addSection(QStringLiteral("Location"));
    column.addRow(QStringLiteral("Full Path:"), item.path());
    column.addRow(QStringLiteral("Parent:"), LocalPath::parent(item.path()));
    column.addSection(QStringLiteral("Dates"));
    column.addRow(QStringLiteral("Modified:"), dateText(item.modificationDate()));
    column.addRow(QStringLiteral("Created:"), dateText(item.creationDate()));
    // The access time is optional, unlike the two dates above, and its row goes when it is not
    // known.
    if (attributes.dateAccessed)
        column.addRow(QStringLiteral("Last Opened:"), dateText(*attributes.dateAccessed));
    column.addSection(QStringLiteral("Permissions"));
    column.addRow(QStringLiteral("Permissions:"), attributes.permissionString);
    column.addRow(QStringLiteral("Octal:"), attributes.permissionOctal);
    column.addRow(QStringLiteral("Owner:"), attributes.owner);
    column.addRow(QStringLiteral("Group:"), attributes.group);
}

}  // namespace

namespace PreviewInfoRows {

void file(PreviewInfoColumn& column, const FileItem& item, const ItemAttributes& attributes)
{
    // An empty extension drops both extension rows below and, for an ordinary file, the kind as
    // well.
    const QString extension = PreviewBinaryTest::extension(item.name());
    column.addSection(QStringLiteral("General"));
    column.addRow(QStringLiteral("Name:"), item.name());
    // A FIFO, socket or device is told as what it is, whatever its name says.
    if (!attributes.specialType.isEmpty()) {
        column.addRow(QStringLiteral("Kind:"), SpecialFileType::kindText(attributes.specialType));
    } else if (!extension.isEmpty()) {
        const QMimeType mime = QMimeDatabase().mimeTypeForName(UniformTypes::typeFor(item.name()));
        // The default type says nothing of use, so such a file gets no kind. Otherwise the
        // readable description is preferred and the bare MIME name stands in when there is none.
        if (mime.isValid() && mime.name() != UniformTypes::defaultType)
            column.addRow(QStringLiteral("Kind:"), mime.comment().isEmpty() ? mime.name() : mime.comment());
    }
    column.addRow(QStringLiteral("Size:"), formatByteCount(item.size()));
    // The exact count stands beside the rounded one above, which cannot tell files of nearly equal
    // size apart.
    column.addRow(QStringLiteral("Size (bytes):"), numberText(item.size()));
    if (!extension.isEmpty()) {
        // The extension comes without its dot, so "pdf" is shown as ".pdf".
        column.addRow(QStringLiteral("Extension:"), QLatin1Char('.') + extension);
        column.addRow(QStringLiteral("Extension Hidden:"),
                      attributes.extensionHidden ? QStringLiteral("Yes") : QStringLiteral("No"));
    }
    locationDatesAndPermissions(column, item, attributes);
    // Names the same four flags as the rows below, so the title never stands alone. A flag added
    // to one place must be added to the other.
    if (attributes.isLocked || attributes.isHidden || attributes.isAlias || attributes.isSymlink) {
        column.addSection(QStringLiteral("Flags"));
        if (attributes.isLocked)
            column.addRow(QStringLiteral("Locked:"), QStringLiteral("Yes"));
        if (attributes.isHidden)
            column.addRow(QStringLiteral("Hidden:"), QStringLiteral("Yes"));
        if (attributes.isAlias)
            column.addRow(QStringLiteral("Alias:"), QStringLiteral("Yes"));
        if (attributes.isSymlink)
            column.addRow(QStringLiteral("Symbolic Link:"), QStringLiteral("Yes"));
        // The target is optional even for a link, so a link may show its flag without a target.
        if (attributes.isSymlink && attributes.symlinkTarget)
            column.addRow(QStringLiteral("Target:"), *attributes.symlinkTarget);
    }
    if (!attributes.xattrs.isEmpty()) {
        column.addSection(QStringLiteral("Extended Attributes"));
        // Only names are listed, with empty values, and at most ten of them: 13 attributes give
        // ten rows and then "+3 more".
        for (const QString& name : attributes.xattrs.mid(0, 10))
            column.addRow(name, QString());
        if (attributes.xattrs.size() > 10)
            column.addRow(QStringLiteral("..."),
                          QStringLiteral("+%1 more").arg(attributes.xattrs.size() - 10));
    }
}

void folder(PreviewInfoColumn& column, const FileItem& item, const PreviewReads::FolderCount& count)
{
    const ItemAttributes& attributes = count.attributes;
    column.addSection(QStringLiteral("General"));
    column.addRow(QStringLiteral("Kind:"), QStringLiteral("Folder"));
    // Dereferences the optional count, so the caller must have dealt with a folder that could not
    // be read; PreviewPanel shows the error and returns before it gets here.
    column.addRow(QStringLiteral("Contents:"),
                  QStringLiteral("%1 items (%2 total)").arg(*count.visible).arg(count.total));
    locationDatesAndPermissions(column, item, attributes);
    // Only these two flags have rows for a folder, so a folder that is merely a symbolic link
    // opens no section here.
    if (attributes.isLocked || attributes.isHidden) {
        column.addSection(QStringLiteral("Flags"));
        if (attributes.isLocked)
            column.addRow(QStringLiteral("Locked:"), QStringLiteral("Yes"));
        if (attributes.isHidden)
            column.addRow(QStringLiteral("Hidden:"), QStringLiteral("Yes"));
    }
}

void remote(PreviewInfoColumn& column, const FileItem& item, const std::optional<QString>& note)
{
    const bool parentRow = item.isParentDirectoryEntry();
    column.addSection(QStringLiteral("General"));
    column.addRow(QStringLiteral("Name:"),
                  parentRow ? item.path().section(QLatin1Char('/'), -1) : item.name());
    column.addRow(QStringLiteral("Kind:"),
                  item.isDirectory() ? QStringLiteral("Folder") : QStringLiteral("File"));
    // A folder has no size row, as its listing holds no total of its contents.
    if (!item.isDirectory())
        column.addRow(QStringLiteral("Size:"), formatByteCount(item.size()));
    column.addRow(QStringLiteral("Full Path:"), item.path());
    // For a parent entry the dates and permissions are left out, and the rows end with the path.
    if (!parentRow) {
        column.addSection(QStringLiteral("Dates"));
        column.addRow(QStringLiteral("Modified:"), dateText(item.modificationDate()));
        column.addSection(QStringLiteral("Permissions"));
        column.addRow(QStringLiteral("Permissions:"), item.permissionsString());
    }
    if (!item.isDirectory()) {
        column.addSection(QStringLiteral("Preview"));
        // The empty label leaves the row to the note alone. A caller with nothing special to say
        // passes no note and gets the general one.
        column.addRow(QString(), note.value_or(RemotePreviewPlan::noPreviewNote));
    }
}

void image(PreviewInfoColumn& column, const FileItem& item, const PreviewImage& image,
           const ItemAttributes& attributes)
{
    column.addSection(QStringLiteral("Image Info"));
    const QString dimensions = image.dimensionText();
    // The text is empty when neither the file nor the decoded image has a usable size.
    if (!dimensions.isEmpty())
        column.addRow(QStringLiteral("Dimensions:"), dimensions);
    column.addRow(QStringLiteral("Color Model:"), image.colorModel);
    column.addRow(QStringLiteral("Bit Depth:"), QStringLiteral("%1 bits").arg(image.bitDepth));
    const ImageMetadata& metadata = image.metadata;
    if (metadata.dpi)
        column.addRow(QStringLiteral("DPI:"), QString::asprintf("%.0f", *metadata.dpi));
    column.addRow(QStringLiteral("Transparency:"),
                  image.hasAlpha ? QStringLiteral("Yes") : QStringLiteral("No"));
    if (!image.colorProfile.isEmpty())
        column.addRow(QStringLiteral("Color Profile:"), image.colorProfile);
    if (metadata.hasExif) {
        column.addSection(QStringLiteral("EXIF"));
        if (metadata.dateTaken)
            column.addRow(QStringLiteral("Date Taken:"), *metadata.dateTaken);
        // Needs both parts; a make without a model, or the reverse, gives no camera row.
        if (metadata.make && metadata.model)
            column.addRow(QStringLiteral("Camera:"), *metadata.make + QLatin1Char(' ') + *metadata.model);
        if (metadata.focalLength)
            column.addRow(QStringLiteral("Focal Length:"),
                          QString::asprintf("%.1f mm", *metadata.focalLength));
        // One decimal is kept even for whole numbers, so 2 is shown as "f/2.0".
        if (metadata.fNumber)
            column.addRow(QStringLiteral("Aperture:"), QString::asprintf("f/%.1f", *metadata.fNumber));
        if (metadata.exposureTime) {
            // Some exposure times have no text, and then the row is dropped.
            if (const std::optional<QString> exposure = ImageMetadata::exposureText(*metadata.exposureTime))
                column.addRow(QStringLiteral("Exposure:"), *exposure);
        }
        if (metadata.iso)
            column.addRow(QStringLiteral("ISO:"), QString::number(*metadata.iso));
    }
    // Tested apart from the EXIF block, so a position is shown even when hasExif is false.
    if (metadata.position) {
        column.addSection(QStringLiteral("Location"));
        column.addRow(QStringLiteral("Coordinates:"), ImageMetadata::coordinatesText(*metadata.position));
    }
    // These rows come from the listing and the attributes, not from the picture data, and so close
    // every picture's column.
    column.addSection(QStringLiteral("File"));
    column.addRow(QStringLiteral("Size:"), formatByteCount(item.size()));
    column.addRow(QStringLiteral("Modified:"), dateText(item.modificationDate()));
    column.addSection(QStringLiteral("Permissions"));
    column.addRow(QStringLiteral("Permissions:"), attributes.permissionString);
    column.addRow(QStringLiteral("Owner:"), attributes.owner);
}

}  // namespace PreviewInfoRows
