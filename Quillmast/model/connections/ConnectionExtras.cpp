/*
 * Carries the six extras out of a record for editing and back into it; texts are cleaned only on
 * the way back, in apply.
 */
#include "Quillmast/model/connections/ConnectionExtras.h"

#include "Quillmast/model/connections/StoredCredential.h"

namespace {

std::optional<QString> trimmedOrAbsent(const std::optional<QString>& text)
{
    // Blank text counts as none: "  " is absent, " Work " becomes "Work".
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

}  // namespace

ConnectionExtras::ConnectionExtras(const StoredCredential& credential)
    : group(credential.group)
    , colorLabel(credential.colorLabel ? connection_color_label::fromRaw(*credential.colorLabel)
                                       : std::nullopt)
    , note(credential.note)
    , localPath(credential.localPath)
    , baseURL(credential.baseURL)
    , baseURLRoot(credential.baseURLRoot)
{
}

void ConnectionExtras::apply(StoredCredential& credential) const
{
    // A field that is none clears the record's value, so extras that are not being edited must
    // first be read from the record.
    credential.group = trimmedOrAbsent(group);
    credential.colorLabel
        = colorLabel ? std::optional<QString>(connection_color_label::toRaw(*colorLabel)) : std::nullopt;
    credential.note = trimmedOrAbsent(note);
    credential.localPath = trimmedOrAbsent(localPath);
    credential.baseURL = trimmedOrAbsent(baseURL);
    credential.baseURLRoot = trimmedOrAbsent(baseURLRoot);
}
