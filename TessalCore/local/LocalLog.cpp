/*
 * Defines the local disk's logging category; debug messages are off by default.
 */
#include "TessalCore/local/LocalLog.h"

Q_LOGGING_CATEGORY(lcLocal, "qm.local", QtInfoMsg)
