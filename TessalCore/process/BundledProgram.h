#pragma once

#include <QString>

// The programs installed with the application in libexec/quillmast.
class BundledProgram
{
public:
    // libexec/quillmast/<name> beside the folder of the running executable
    // (bin/ of the application, tests/ of the test programs), when it is
    // executable; else empty.
    static QString path(const QString& name);
};
