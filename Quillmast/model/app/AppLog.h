#pragma once

#include <QLoggingCategory>

// Launch requests and application events that were refused, and why.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
