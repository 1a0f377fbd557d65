#pragma once

#include <QLoggingCategory>

// What the local disk passed over: entries it could not search or remove.
Q_DECLARE_LOGGING_CATEGORY(lcLocal)
