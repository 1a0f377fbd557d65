#pragma once

#include "Quillmast/model/tips/Tip.h"

#include <QList>

// The 145 tips in the order the Tip of the Day pages through them. Built
// once, on first use; read-only from any thread.
const QList<Tip>& allTips();
