#pragma once

#include "Quillmast/model/viewer/FileViewerMode.h"

#include <QByteArrayView>
#include <QString>

// The mode a file opens in: by the kind its name gives it a preview for
// pictures, PDFs and films, else a hex dump when its head looks binary and
// text when not. A name of no known kind keeps the mode in use.
class ViewerModeChoice
{
public:
    static FileViewerMode choose(const QString& fileName, QByteArrayView head, FileViewerMode current);
};
