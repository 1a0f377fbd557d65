#pragma once

#include "Quillmast/model/alerts/Alert.h"

#include <QString>

// Help > Follow Terminal Directory…: the zsh snippet that makes the active
// pane follow an external terminal's folder, and the alert that offers it.
class TerminalFollowSetup
{
public:
    static inline const QString title = QStringLiteral("Follow Terminal Directory");
    static inline const QString copyButton = QStringLiteral("Copy Snippet");

    // The 14 lines, without a line feed after the last.
    static QString snippet();
    // Application-modal: "Copy Snippet" first, then "Close".
    static Alert alert();
};
