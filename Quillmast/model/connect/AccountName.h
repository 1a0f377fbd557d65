#pragma once

#include <QString>

// The login name of the account running the application, from the password
// database; $USER when it has none.
QString accountLoginName();
