#pragma once

#include <QLoggingCategory>

// Pastes and drops that passed an error over.
Q_DECLARE_LOGGING_CATEGORY(lcClipboard)
