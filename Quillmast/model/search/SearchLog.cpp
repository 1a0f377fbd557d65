/*
 * Defines the search log category; debug messages are off by default.
 */
#include "Quillmast/model/search/SearchLog.h"

Q_LOGGING_CATEGORY(lcSearch, "qm.search", QtInfoMsg)
