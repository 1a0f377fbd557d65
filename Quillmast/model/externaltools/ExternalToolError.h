#pragma once

#include "Quillmast/model/platform/DesktopOpener.h"

// Why an external tool did not start. Failures of the desktop or of
// starting the program reach the caller as the OpeningError they are.
class ExternalToolError : public OpeningError
{
public:
    enum class Case { toolNotFound, launchFailed, toolNotConfigured };

    // "Tool not found at path: <path>".
    static ExternalToolError toolNotFound(const QString& path);
    // "Failed to launch tool: <reason>".
    static ExternalToolError launchFailed(const QString& reason);
    // "No tool configured for this action".
    static ExternalToolError toolNotConfigured();

    Case errorCase() const { return m_case; }
    QString subject() const override { return m_subject; }

private:
    ExternalToolError(Case errorCase, QString message, QString subject);

    Case m_case;
    QString m_subject;
};
