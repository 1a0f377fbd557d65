#include "Quillmast/model/opening/OpeningServices.h"

#include "TessalCore/platform/AppPaths.h"

QString OpeningServices::privateRoot() const
{
    return tempRoot ? tempRoot() : AppPaths::tempRoot();
}

QString OpeningServices::remoteEditFolder(const std::function<QString()>& editFolder)
{
    return editFolder ? editFolder() : AppPaths::remoteEditDir();
}
