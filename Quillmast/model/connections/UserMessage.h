#pragma once

#include <QString>

#include <exception>

// The text an error gives the user: its UserFacingError description.
QString userMessage(const std::exception_ptr& error);
