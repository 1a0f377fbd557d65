#pragma once

#include <QLoggingCategory>

// Previews and metadata that could not be read.
Q_DECLARE_LOGGING_CATEGORY(lcPreview)
