#pragma once

#include <QtGlobal>

#include <memory>

class TessalProvider;

// A number that names one provider object for as long as the process runs
// and is never given to another. An object's address is no such name: a
// provider made after another was freed may get the same address, and with
// it whatever was remembered about the old one. Thread-safe.
namespace ProviderInstanceId {

// 1, 2, 3... in the order providers are first asked about; 0 for null.
quint64 of(const std::shared_ptr<TessalProvider>& provider);

}  // namespace ProviderInstanceId
