#pragma once

#include <QLoggingCategory>

// Errors a transfer batch passed over: undo records, conflicts, partial moves.
Q_DECLARE_LOGGING_CATEGORY(lcBatch)
