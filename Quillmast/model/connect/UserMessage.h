#pragma once

#include <QString>

#include <exception>

// The text an error gives the user: the provider's or the keychain's own
// description, else what the exception says.
QString userMessage(const std::exception_ptr& error);
