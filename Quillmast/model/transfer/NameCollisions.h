#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TessalProvider;

// Which entries of one source folder would meet under one name in the
// destination folder: where uploads take the composed Unicode form of a
// name, and where the destination's file system ignores letter case.
class NameCollisions
{
public:
    // Whether the folder lies on a local file system that treats names
    // differing only in letter case as one (as VolumeCaseSensitivity tells
    // it), directly or through a mount-backed provider. False for servers
    // and when it cannot be asked. Blocking.
    static bool foldsCase(TessalProvider& provider, const QString& folder);

    // The form under which the destination tells two names apart.
    static QString key(const QString& name, bool foldsCase);

    // Groups of two or more source names whose destination names share a
    // key, in entry order; destinationNames[i] is what sourceNames[i] becomes.
    static QList<QStringList> find(const QStringList& sourceNames, const QStringList& destinationNames,
                                   bool foldsCase);
};
