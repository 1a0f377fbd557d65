/*
 * Defines the lcAdmin logging category, with debug messages off by default.
 */
#include "Quillmast/model/admin/AdminLog.h"

Q_LOGGING_CATEGORY(lcAdmin, "qm.admin", QtInfoMsg)
