#pragma once

#include <QLoggingCategory>

// Errors a transfer passed over on its way: what it could not measure, remove or read.
Q_DECLARE_LOGGING_CATEGORY(lcTransfer)
