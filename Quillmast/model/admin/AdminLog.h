#pragma once

#include <QLoggingCategory>

// What admin mode refused or could not record.
Q_DECLARE_LOGGING_CATEGORY(lcAdmin)
