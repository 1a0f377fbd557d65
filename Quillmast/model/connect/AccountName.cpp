/*
 * Looks up the real user ID, not the effective one; $USER also covers an entry without a name.
 */
#include "Quillmast/model/connect/AccountName.h"

#include "TessalCore/core/PathCodec.h"

#include <pwd.h>
#include <unistd.h>

QString accountLoginName()
{
    const passwd* entry = ::getpwuid(::getuid());
    if (entry && entry->pw_name)
        return PathCodec::decode(entry->pw_name);
    return qEnvironmentVariable("USER");
}
