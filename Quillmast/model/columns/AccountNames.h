#pragma once

#include <QString>

// User and group names of numeric ids, from the system's account database,
// cached for the life of the process (the list asks on every scroll). An id
// without an entry reads as its decimal number. Thread-safe.
namespace AccountNames {

QString userName(quint32 uid);
QString groupName(quint32 gid);

}  // namespace AccountNames
