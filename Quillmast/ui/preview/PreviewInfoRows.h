#pragma once

#include "Quillmast/model/preview/PreviewReads.h"

#include <QString>

#include <optional>

class FileItem;
class PreviewInfoColumn;
struct ItemAttributes;
struct PreviewImage;

// The sections and rows the preview shows of an item beside or instead of
// its content.
namespace PreviewInfoRows {

// A local file, with its attributes read from the disk.
void file(PreviewInfoColumn& column, const FileItem& item, const ItemAttributes& attributes);
// A local folder and its entries.
void folder(PreviewInfoColumn& column, const FileItem& item, const PreviewReads::FolderCount& count);
// An item of any other provider, from its listing alone; a file ends with
// the note on its preview ("No preview for this kind of file." for none).
void remote(PreviewInfoColumn& column, const FileItem& item, const std::optional<QString>& note);
// A picture below its thumbnail: its own properties, camera data, position,
// and the file's size, date, permissions and owner.
void image(PreviewInfoColumn& column, const FileItem& item, const PreviewImage& image,
           const ItemAttributes& attributes);

}  // namespace PreviewInfoRows
