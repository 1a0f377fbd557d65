#pragma once

#include <QLoggingCategory>

// Files and folders a search passed over, and tools that found nothing.
Q_DECLARE_LOGGING_CATEGORY(lcSearch)
