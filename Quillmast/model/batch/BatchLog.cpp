/*
 * Defines the batch's log category, with debug messages off by default.
 */
#include "Quillmast/model/batch/BatchLog.h"

Q_LOGGING_CATEGORY(lcBatch, "qm.batch", QtInfoMsg)
