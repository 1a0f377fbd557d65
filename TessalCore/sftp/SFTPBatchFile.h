#pragma once

#include "TessalCore/core/BatchTransferAbility.h"

// One file of a batch transfer.
using SFTPBatchFile = BatchTransferFile;
