/*
 * Builds the errors of a failed tool start. Each static factory pairs a Case with its message, and
 * the private constructor passes the text to OpeningError and keeps the case and subject.
 */
#include "Quillmast/model/externaltools/ExternalToolError.h"

#include "TessalCore/core/PathCodec.h"

ExternalToolError::ExternalToolError(Case errorCase, QString message, QString subject)
    : OpeningError(std::move(message))
    , m_case(errorCase)
    , m_subject(std::move(subject))
{
}

ExternalToolError ExternalToolError::toolNotFound(const QString& path)
{
    // The message holds the display form of the path, while the subject keeps the path as given.
    return {Case::toolNotFound, QStringLiteral("Tool not found at path: ") + PathCodec::displayText(path),
            path};
}

ExternalToolError ExternalToolError::launchFailed(const QString& reason)
{
    return {Case::launchFailed, QStringLiteral("Failed to launch tool: ") + reason, {}};
}

ExternalToolError ExternalToolError::toolNotConfigured()
{
    return {Case::toolNotConfigured, QStringLiteral("No tool configured for this action"), {}};
}
