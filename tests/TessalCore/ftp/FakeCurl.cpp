/*
 * Puts a bash script named curl into a temporary folder and talks to it only through files there.
 * answer() writes a rule folder that the script searches on each run, and the script leaves a run
 * folder that runs() and count() read back afterwards. The object itself keeps just the folder and
 * the number of the next rule, so rules may be added between runs.
 */
#include "tests/TessalCore/ftp/FakeCurl.h"

#include "TessalCore/core/PathCodec.h"

#include <QDir>
#include <QFile>

namespace test {

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

FakeCurl::FakeCurl()
{
    const QString dir = m_dir.path();
    m_dir.mkdir(QStringLiteral("runs"));
    m_dir.mkdir(QStringLiteral("rules"));
    // arg() fills only the lowest-numbered marker, %1, so the %05d and %04x of the printf formats
    // come through untouched.
    const QString script = m_dir.file(QStringLiteral("curl"),
                                      QString::fromUtf8(R"SH(#!/bin/bash
dir='%1'
n=$(ls "$dir/runs" | wc -l)
run="$dir/runs/$(printf '%05d' "$n")"
mkdir "$run"
printf '%s\0' "$@" > "$run/args"
cat > "$run/input"
for rule in $(ls "$dir/rules"); do
  if [[ " $* " == *"$(cat "$dir/rules/$rule/match")"* ]]; then
    output="$dir/rules/$rule/output"
    if [[ " $* " == *" --trace - "* ]]; then
      # The dump curl writes of what it received, as the listings come.
      size=$(stat -c %s "$output")
      printf '<= Recv data, %d bytes (0x%x)\n' "$size" "$size"
      od -An -v -tx1 -w16 "$output" | awk '{ sub(/^ /, ""); printf "%04x: %s \n", (NR - 1) * 16, $0 }'
    else
      cat "$output"
    fi
    exit "$(cat "$dir/rules/$rule/status")"
  fi
done
exit 0
)SH")
                                          .arg(dir)
                                          .toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void FakeCurl::answer(const QString& argumentsContain, int status, const QByteArray& output)
{
    // Zero-padded so that ls lists the rules in the order they were added (00002 before 00010).
    // The first match wins, so a narrow rule must be added before a broad one.
    const QString rule = QStringLiteral("rules/%1").arg(m_rules++, 5, 10, QLatin1Char('0'));
    m_dir.mkdir(rule);
    m_dir.file(rule + QStringLiteral("/match"), argumentsContain.toUtf8());
    m_dir.file(rule + QStringLiteral("/status"), QByteArray::number(status));
    m_dir.file(rule + QStringLiteral("/output"), output);
}

QList<FakeCurl::Run> FakeCurl::runs() const
{
    QList<Run> runs;
    const QDir folder(m_dir(QStringLiteral("runs")));
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        Run run;
        for (const QByteArray& argument :
             readAll(folder.filePath(name) + QStringLiteral("/args")).split('\0'))
            run.arguments.append(PathCodec::decode(argument));
        // Each argument ends with a NUL, so two arguments split into three pieces, the last one
        // empty.
        run.arguments.removeLast();
        run.input = readAll(folder.filePath(name) + QStringLiteral("/input"));
        runs.append(run);
    }
    return runs;
}

int FakeCurl::count(const QString& argumentsContain) const
{
    int matching = 0;
    for (const Run& run : runs()) {
        // The blanks at both ends, as in the script, let a text such as " -T " match the first or
        // last argument too.
        if ((QLatin1Char(' ') + run.arguments.join(QLatin1Char(' ')) + QLatin1Char(' '))
                .contains(argumentsContain))
            ++matching;
    }
    return matching;
}

}  // namespace test
