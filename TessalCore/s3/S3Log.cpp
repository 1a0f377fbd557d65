/*
 * Defines the S3 log category, silent below info level by default.
 */
#include "TessalCore/s3/S3Log.h"

Q_LOGGING_CATEGORY(lcS3, "qm.s3", QtInfoMsg)
