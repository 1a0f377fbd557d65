#pragma once

#include "helper/lib/HelperAuthoriser.h"

#include <QStringList>

// Asks polkit through pkcheck (or a program that answers as pkcheck does):
// exit 0 allows, 3 is a dismissed prompt, anything else denies.
class CommandAuthoriser : public HelperAuthoriser
{
public:
    explicit CommandAuthoriser(const QString& program = QStringLiteral("/usr/bin/pkcheck"));

    HelperVerdict authorise(const HelperAuthorisationRequest& request, int clientFd) override;
    static QStringList arguments(const HelperAuthorisationRequest& request);

private:
    QString m_program;
};
