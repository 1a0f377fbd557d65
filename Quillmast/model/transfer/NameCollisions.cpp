/*
 * Finds names that would overwrite each other by grouping source names under the key of their
 * destination name. foldsCase asks the volume once, and its answer is then passed to key and find,
 * which touch no disk.
 */
#include "Quillmast/model/transfer/NameCollisions.h"

#include "TessalCore/core/ProviderLocalPath.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/VolumeCaseSensitivity.h"

#include <QHash>

#include <optional>

bool NameCollisions::foldsCase(TessalProvider& provider, const QString& folder)
{
    const std::optional<QString> local = providerLocalPath(provider, folder);
    // A volume that cannot be asked is taken to keep case, as a server does.
    return local && VolumeCaseSensitivity::of(*local) == false;
}

// Without folding, names are compared exactly, so composed and decomposed forms stay distinct
// unless the caller has already converted them.
QString NameCollisions::key(const QString& name, bool foldsCase)
{
    return foldsCase ? name.normalized(QString::NormalizationForm_C).toCaseFolded() : name;
}

QList<QStringList> NameCollisions::find(const QStringList& sourceNames, const QStringList& destinationNames,
                                        bool foldsCase)
{
    // Maps a key to an index in groups; the list keeps the order of first appearance, which a hash
    // would lose.
    QHash<QString, qsizetype> groupOfKey;
    QList<QStringList> groups;
    for (qsizetype i = 0; i < sourceNames.size(); ++i) {
        const QString k = key(destinationNames.at(i), foldsCase);
        const auto found = groupOfKey.constFind(k);
        if (found == groupOfKey.constEnd()) {
            groupOfKey.insert(k, groups.size());
            groups.append(QStringList{sourceNames.at(i)});
        } else {
            groups[*found].append(sourceNames.at(i));
        }
    }
    QList<QStringList> collisions;
    for (const QStringList& group : groups) {
        if (group.size() > 1)
            collisions.append(group);
    }
    return collisions;
}
