#include "TessalCore/core/TessalProvider.h"

TessalProvider::~TessalProvider() = default;

QString TessalProvider::scheme() const
{
    return providerID();
}

bool TessalProvider::exists(const QString& path)
{
    try {
        stat(path);
        return true;
    } catch (...) {
        return false;
    }
}
