#pragma once

#include <QLoggingCategory>

// S3 requests whose failure was passed over: aborts of uploads that cannot go on.
Q_DECLARE_LOGGING_CATEGORY(lcS3)
