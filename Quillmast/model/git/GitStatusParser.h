#pragma once

#include "Quillmast/model/git/GitStatusSnapshot.h"

#include <QByteArray>

// Reads git's porcelain status, version 1, NUL-separated ("-z"): records of
// two status letters, a space and a path, a rename or copy followed by one
// more record with its source. Paths in this form are neither quoted nor
// escaped.
namespace GitStatusParser {

// Absolute path to state: root joined with each record's working-tree path,
// less one trailing "/" (untracked folders). Short records, records without
// the space after the letters, paths with an empty, "." or ".." step, sources
// of renames and copies, and letters without a state are left out; a later
// record of the same path wins.
GitStatusMap parse(const QByteArray& output, const QString& repoRoot);

}  // namespace GitStatusParser
