#pragma once

#include <QString>

class TessalProvider;

// The provider's unqualified class name, as the diagnostic log names it:
// "SFTPProvider".
QString providerClassName(const TessalProvider& provider);
