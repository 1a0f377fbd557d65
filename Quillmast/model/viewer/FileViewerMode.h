#pragma once

// The viewer's modes, numbered as the segments of its mode control.
enum class FileViewerMode { text = 0, hex = 1, preview = 2 };
