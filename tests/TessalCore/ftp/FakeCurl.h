#pragma once

#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace test {

// A stand-in for curl that records each run (its arguments and what came on
// standard input) and answers by rules: the first rule whose text occurs in
// the space-joined arguments gives the output and exit status; no rule
// matching means status 0 and no output.
class FakeCurl
{
public:
    FakeCurl();

    QString program() const { return m_dir(QStringLiteral("curl")); }
    void answer(const QString& argumentsContain, int status, const QByteArray& output = {});

    struct Run
    {
        QStringList arguments;
        QByteArray input;
    };
    QList<Run> runs() const;
    // The runs whose arguments contain the text.
    int count(const QString& argumentsContain) const;

private:
    TempDir m_dir;
    int m_rules = 0;
};

}  // namespace test
