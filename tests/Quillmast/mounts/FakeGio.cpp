/*
 * Writes a bash script that plays gio and reads back what its runs recorded. The two sides talk
 * through files in one temporary folder. The setters write files that the script looks at when it
 * starts, so behaviour can change between runs. The script numbers its runs and stores what it saw
 * under runs, from where runs() collects it.
 */
#include "tests/Quillmast/mounts/FakeGio.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace test {

namespace {

// Arguments, cmdline and environ are NUL-separated; answers one per line.
const char* const kScript = R"SH(#!/bin/bash
dir=$(dirname "$0")
n=$(( $(cat "$dir/count" 2>/dev/null || echo 0) + 1 ))
echo $n > "$dir/count"
run="$dir/runs/$n"
mkdir -p "$run"
printf '%s\0' "$@" > "$run/argv"
cat /proc/$$/cmdline > "$run/cmdline"
cat /proc/$$/environ > "$run/environ"
: > "$run/answers"
if [[ $1 == info ]]; then
  printf 'display name: share\nname: /\ntype: directory\n'
  [[ -s $dir/local-path ]] && printf 'local path: %s\n' "$(cat "$dir/local-path")"
  printf 'attributes:\n  standard::type: 2\n'
  exit 0
fi
if [[ $1 == mount && $2 == -u ]]; then
  [[ -e $dir/unmount-hang ]] && exec sleep 100000
  exit $(cat "$dir/unmount-status" 2>/dev/null || echo 0)
fi
[[ -e $dir/mount-hang ]] && exec sleep 100000
if [[ $2 != -a && -s $dir/prompts ]]; then
  printf 'Authentication Required\nEnter user and password for share\n'
  while IFS= read -r prompt <&3; do
    printf '%s: ' "$prompt"
    if ! IFS= read -r answer; then
      echo "gio: $2: Password dialog cancelled" >&2
      exit 2
    fi
    printf '%s\n' "$answer" >> "$run/answers"
    cat /proc/$$/cmdline > "$run/cmdline"
    cat /proc/$$/environ > "$run/environ"
  done 3< "$dir/prompts"
fi
if [[ -e $dir/mount-status ]]; then
  cat "$dir/mount-stderr" >&2
  exit $(cat "$dir/mount-status")
fi
exit 0
)SH";

// A file that cannot be opened reads as empty.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

}  // namespace

FakeGio::FakeGio()
{
    // The script needs its execute bits before a process can be started from it.
    m_dir.file(QStringLiteral("gio"), kScript);
    ::chmod(QFile::encodeName(program()).constData(), 0755);
    m_dir.mkdir(QStringLiteral("gvfs/share"));
    setLocalPath(QFile::encodeName(mountFolder()));
}

// The script looks for the status file and then prints the text file, so both are written. Runs of
// info and unmount end earlier and are not affected.
void FakeGio::setMountFailure(int status, const QByteArray& errorText)
{
    put("mount-status", QByteArray::number(status));
    put("mount-stderr", errorText);
}

void FakeGio::put(const char* name, const QByteArray& content)
{
    m_dir.file(QString::fromLatin1(name), content);
}

QList<GioRun> FakeGio::runs() const
{
    QList<GioRun> runs;
    // The script counts from 1 without gaps, so the first missing folder ends the list.
    for (int n = 1; QFile::exists(m_dir(QStringLiteral("runs/%1").arg(n))); ++n) {
        const QString run = m_dir(QStringLiteral("runs/%1/").arg(n));
        GioRun recorded;
        for (const QByteArray& argument : readAll(run + QStringLiteral("argv")).split('\0'))
            recorded.arguments << QString::fromUtf8(argument);
        // Each argument ends in a NUL, so "mount\0-a\0" splits into "mount", "-a" and an empty
        // piece, which is dropped here.
        recorded.arguments.removeLast();
        recorded.commandLine = readAll(run + QStringLiteral("cmdline"));
        recorded.environment = readAll(run + QStringLiteral("environ"));
        const QByteArray answers = readAll(run + QStringLiteral("answers"));
        for (const QByteArray& line : answers.split('\n'))
            recorded.answers << QString::fromUtf8(line);
        // The same for the final newline. An empty answer in between is kept, and an empty file
        // gives no answers.
        recorded.answers.removeLast();
        runs << recorded;
    }
    return runs;
}

}  // namespace test
