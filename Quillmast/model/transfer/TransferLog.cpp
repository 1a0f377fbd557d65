/*
 * Defines the logging category that passed-over transfer errors go to.
 */
#include "Quillmast/model/transfer/TransferLog.h"

Q_LOGGING_CATEGORY(lcTransfer, "qm.transfer", QtInfoMsg)
