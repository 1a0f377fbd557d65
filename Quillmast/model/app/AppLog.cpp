/*
 * Defines the lcApp category, which logging rules address as "qm.app".
 */
#include "Quillmast/model/app/AppLog.h"

Q_LOGGING_CATEGORY(lcApp, "qm.app")
