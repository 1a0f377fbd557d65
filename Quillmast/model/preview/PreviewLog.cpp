/*
 * Defines the preview logging category; debug messages are off by default.
 */
#include "Quillmast/model/preview/PreviewLog.h"

Q_LOGGING_CATEGORY(lcPreview, "qm.preview", QtInfoMsg)
