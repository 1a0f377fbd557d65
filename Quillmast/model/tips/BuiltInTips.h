#pragma once

#include "Quillmast/model/tips/Tip.h"

#include <QList>

// The 145 tips of the program's tips resource (BuiltInTips.json), in the
// order the Tip of the Day pages through them. Read and checked once, on
// first use; none when the resource does not read, which is logged under
// qm.tips. Read-only from any thread.
const QList<Tip>& allTips();
