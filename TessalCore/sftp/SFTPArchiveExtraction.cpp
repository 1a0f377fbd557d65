#include "TessalCore/sftp/SFTPArchiveExtraction.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/sftp/ExtractAccumulator.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "TessalCore/sftp/SSHQuoting.h"

#include <QUuid>

#include <algorithm>

using namespace std::chrono_literals;

QString remoteExtractionTool(RemoteArchiveFormat format)
{
    switch (format) {
    case RemoteArchiveFormat::gzip: return QStringLiteral("gunzip");
    case RemoteArchiveFormat::bzip2: return QStringLiteral("bunzip2");
    case RemoteArchiveFormat::tar: return QStringLiteral("tar");
    case RemoteArchiveFormat::zip: return QStringLiteral("unzip");
    case RemoteArchiveFormat::sevenZip: return QStringLiteral("7z");
    }
    return {};
}

namespace {

// Opens the destination and the private folder every archive is unpacked
// into; a destination that cannot be made or entered ends the run with
// one failure line.
QString prologue(const QString& destination, bool enter)
{
    QStringList lines{
        QStringLiteral("set -u"),
        QStringLiteral("qmdest=") + destination,
        QStringLiteral(
            R"S(mkdir -p -- "$qmdest" 2>/dev/null || { printf 'FAIL\tMKDIR\tcannot create %s\n' "$qmdest"; exit 1; })S"),
    };
    if (enter)
        lines << QStringLiteral(
            R"S(cd -- "$qmdest" 2>/dev/null || { printf 'FAIL\tCD\tcannot enter %s\n' "$qmdest"; exit 1; })S")
              << QStringLiteral("qmdest=$PWD");
    else
        lines << QStringLiteral(
            R"S((cd -- "$qmdest") 2>/dev/null || { printf 'FAIL\tCD\tcannot enter %s\n' "$qmdest"; exit 1; })S");
    lines << QStringLiteral(
        R"S(qmtmp=$(mktemp -d "$qmdest/.qm_extract.XXXXXX" 2>/dev/null) || { printf 'FAIL\tMKDIR\tcannot create a private folder in %s\n' "$qmdest"; exit 1; })S")
          << QStringLiteral(R"S(trap 'chmod -R u+rwX -- "$qmtmp" 2>/dev/null; rm -rf -- "$qmtmp"' EXIT)S")
          << QStringLiteral("trap 'exit 130' HUP INT TERM PIPE") << QStringLiteral("export qmdest qmtmp");
    return lines.join(QLatin1Char('\n'));
}

// Moves every top-level entry of the folder $1 into the destination, but
// only when none of them is there yet; says why not on standard error.
const QString kMoveIn = QStringLiteral(R"S(qm_movein() {
  qmc=
  for qmf in "$1"/* "$1"/.[!.]* "$1"/..?*; do
    [ -e "$qmf" ] || [ -L "$qmf" ] || continue
    qmn=${qmf##*/}
    if [ -e "$qmdest/$qmn" ] || [ -L "$qmdest/$qmn" ]; then qmc="$qmc $qmn"; fi
  done
  if [ -n "$qmc" ]; then printf 'already in %s, left as they are:%s\n' "$qmdest" "$qmc" >&2; return 1; fi
  for qmf in "$1"/* "$1"/.[!.]* "$1"/..?*; do
    [ -e "$qmf" ] || [ -L "$qmf" ] || continue
    mv -n "$qmf" "$qmdest/" || return 1
    if [ -e "$qmf" ] || [ -L "$qmf" ]; then
      printf '%s appeared in %s meanwhile, left as it is\n' "${qmf##*/}" "$qmdest" >&2; return 1
    fi
  done
})S");

// Each worker is a shell of its own, given one archive path; it decompresses
// into a private folder of its own and moves the one file in.
QString singleFileWorkers(const QString& suffix, const QString& tool, int parallelism, const QString& paths,
                          const QString& delimiter)
{
    QString workers = QStringLiteral(R"S(tr '\n' '\0' <<'@END@' | xargs -0 -P @N@ -n 1 sh -c '
  src=$1
  case $src in /*) qmin=$src ;; "~") qmin=$HOME ;; "~/"*) qmin=$HOME/${src#"~/"} ;; *) qmin=$PWD/$src ;; esac
  base=${src##*/}
  case $base in ?*@SUFFIX@) base=${base%@SUFFIX@} ;; esac
  qmw=$(mktemp -d "$qmtmp/w.XXXXXX") && mkdir "$qmw/x" || {
    printf "FAIL\t%s\tcannot create a private folder in %s\n" "$src" "$qmdest"; exit 0; }
  if @TOOL@ -c 2>"$qmw/log" < "$qmin" > "$qmw/x/$base"; then
    if [ -e "$qmdest/$base" ] || [ -L "$qmdest/$base" ]; then
      printf "FAIL\t%s\t%s already exists in %s, left as it is\n" "$src" "$base" "$qmdest"
    elif mv -n "$qmw/x/$base" "$qmdest/" 2>"$qmw/log" && ! [ -e "$qmw/x/$base" ]; then
      printf "OK\t%s\n" "$src"
    else
      printf "FAIL\t%s\t%s appeared in %s meanwhile, left as it is\n" "$src" "$base" "$qmdest"
    fi
  else
    printf "FAIL\t%s\t%s\n" "$src" "$(tr "\n" " " < "$qmw/log")"
  fi
  rm -rf -- "$qmw"
' _
)S");
    workers.replace(QStringLiteral("@END@"), delimiter)
        .replace(QStringLiteral("@N@"), QString::number(parallelism))
        .replace(QStringLiteral("@SUFFIX@"), suffix)
        .replace(QStringLiteral("@TOOL@"), tool);
    return workers + paths + QLatin1Char('\n') + delimiter;
}

// The command that unpacks "$qmin" into the folder x of the current one.
// unzip reads * ? [ ] in an archive's name as a pattern and 7z reads * and
// ?, so "backup[1].zip" would open "backup1.zip": both go through a link
// with a plain name.
QString unpackCommand(RemoteArchiveFormat format)
{
    switch (format) {
    case RemoteArchiveFormat::tar: return QStringLiteral(R"S(tar -xf "$qmin" -C x)S");
    case RemoteArchiveFormat::zip:
        return QStringLiteral(R"S(ln -s "$qmin" in.zip && unzip -o -q in.zip -d x)S");
    case RemoteArchiveFormat::sevenZip:
        return QStringLiteral(R"S(ln -s "$qmin" in.7z && 7z x -y -bso0 -bsp0 -ox in.7z)S");
    case RemoteArchiveFormat::gzip:
    case RemoteArchiveFormat::bzip2: break;
    }
    return {};
}

QString archiveLoop(RemoteArchiveFormat format, const QString& paths, const QString& delimiter)
{
    QString loop = QStringLiteral(R"S(
while IFS= read -r src; do
  case $src in /*) qmin=$src ;; "~") qmin=$HOME ;; "~/"*) qmin=$HOME/${src#"~/"} ;; *) qmin=$PWD/$src ;; esac
  qmw=$(mktemp -d "$qmtmp/a.XXXXXX") && mkdir "$qmw/x" || {
    printf 'FAIL\t%s\tcannot create a private folder in %s\n' "$src" "$qmdest"; continue; }
  if (cd -- "$qmw" && @UNPACK@) >"$qmw/log" 2>&1 </dev/null && qm_movein "$qmw/x" 2>"$qmw/log"; then
    printf 'OK\t%s\n' "$src"
  else
    printf 'FAIL\t%s\t%s\n' "$src" "$(tr '\n' ' ' < "$qmw/log")"
  fi
  chmod -R u+rwX -- "$qmw" 2>/dev/null; rm -rf -- "$qmw"
done <<'@END@'
)S");
    loop.replace(QStringLiteral("@UNPACK@"), unpackCommand(format))
        .replace(QStringLiteral("@END@"), delimiter);
    return kMoveIn + loop + paths + QLatin1Char('\n') + delimiter;
}

}  // namespace

QString SFTPArchiveExtraction::script(const QStringList& archivePaths, const QString& destinationPath,
                                      RemoteArchiveFormat format, int parallelism)
{
    for (const QString& path : archivePaths) {
        if (path.contains(QLatin1Char('\n')) || path.contains(QChar(0)))
            throw TessalError::invalidPath(path);
    }
    // A delimiter no path can equal, so no path ends the list early and
    // runs as a command.
    const QString delimiter
        = QStringLiteral("QM_PATHS_EOF_") + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
    const QString paths = archivePaths.join(QLatin1Char('\n'));
    const QString destination = SSHQuoting::findStart(destinationPath);
    const bool singleFile = format == RemoteArchiveFormat::gzip || format == RemoteArchiveFormat::bzip2;
    const QString body = singleFile
        ? singleFileWorkers(format == RemoteArchiveFormat::gzip ? QStringLiteral(".gz")
                                                                : QStringLiteral(".bz2"),
                            remoteExtractionTool(format), std::max(1, parallelism), paths, delimiter)
        : archiveLoop(format, paths, delimiter);
    return prologue(destination, singleFile) + QLatin1Char('\n') + body + QLatin1Char('\n');
}

RemoteExtractResult SFTPArchiveExtraction::run(SFTPProvider& provider, const QStringList& archivePaths,
                                               const QString& destinationPath, RemoteArchiveFormat format,
                                               int parallelism,
                                               const RemoteExtractProgressCallback& onProgress)
{
    if (!provider.isConnected())
        throw TessalError::connectionFailed(QStringLiteral("Not connected"));
    if (archivePaths.isEmpty())
        return {};
    const QString text = script(archivePaths, destinationPath, format, parallelism);
    if (!provider.shellExecWorks())
        throw TessalError::connectionFailed(
            QStringLiteral("This server only allows SFTP (no shell), so archives can't be extracted on it."));
    const QString tool = remoteExtractionTool(format);
    if (!provider.remoteToolAvailable(tool))
        throw TessalError::connectionFailed(QStringLiteral("Remote host is missing ") + tool
                                            + QStringLiteral(". Install it on the server and try again."));
    ExtractAccumulator accumulator;
    const int total = int(archivePaths.size());
    const CommandResult result = provider.runRemoteScript(
        text, 3600s, [&](const QString& line) { accumulator.record(line, total, onProgress); });
    if (result.status == 0 || !accumulator.isEmpty())
        return accumulator.result();
    const QString error = result.error.value_or(QString()).trimmed();
    throw TessalError::connectionFailed(error.isEmpty() ? QStringLiteral("Remote extraction failed (exit ")
                                                + QString::number(result.status) + QLatin1Char(')')
                                                        : error);
}
