/*
 * Picks the folders that local copies go below, taking the caller's function when one is set and
 * AppPaths otherwise.
 */
#include "Quillmast/model/opening/OpeningServices.h"

#include "Quillmast/model/app/WindowContext.h"
#include "TessalCore/platform/AppPaths.h"

QString OpeningServices::privateRoot() const
{
    return context && context->tempRoot ? context->tempRoot() : AppPaths::tempRoot();
}

QString OpeningServices::remoteEditFolder(const std::function<QString()>& editFolder)
{
    return editFolder ? editFolder() : AppPaths::remoteEditDir();
}
