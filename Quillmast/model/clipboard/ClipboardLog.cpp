/*
 * Defines the clipboard logging category, with debug messages off by default.
 */
#include "Quillmast/model/clipboard/ClipboardLog.h"

Q_LOGGING_CATEGORY(lcClipboard, "qm.clipboard", QtInfoMsg)
