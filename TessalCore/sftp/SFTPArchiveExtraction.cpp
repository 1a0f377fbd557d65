#include "TessalCore/sftp/SFTPArchiveExtraction.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/sftp/ExtractAccumulator.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "TessalCore/sftp/SSHQuoting.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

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
QString prologue(const QString& destination, bool enter, const QString& runId)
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
    lines
        << QStringLiteral(
               R"S(qmtmp=$(mktemp -d "$qmdest/.qm_extract.@ID@.XXXXXX" 2>/dev/null) || { printf 'FAIL\tMKDIR\tcannot create a private folder in %s\n' "$qmdest"; exit 1; })S")
               .replace(QStringLiteral("@ID@"), runId)
        << QStringLiteral(R"S(trap 'chmod -R u+rwX -- "$qmtmp" 2>/dev/null; rm -rf -- "$qmtmp"' EXIT)S")
        << QStringLiteral("trap 'exit 130' HUP INT TERM PIPE")
        << QStringLiteral(R"S(printf '%s\n' "$$" > "$qmtmp/pid")S") << QStringLiteral("export qmdest qmtmp");
    return lines.join(QLatin1Char('\n'));
}

// Runs the unpacking body as a job in a process group of its own, so that
// one signal reaches every tool it started. Whatever ends the script (its
// end, a TERM from a cancel, or a lost connection, which the heartbeat of
// empty lines notices within a second) leaves the same way: the job is
// told to stop, its tools are terminated, and the private folder goes once
// nothing writes into it any more.
//
// The job's shell traps TERM instead of dying of it, so it stops between
// archives at the "stop" mark and never in the middle of moving one in.
QString runner(const QString& body)
{
    // A signal may come between starting the job and noting its id: $! has it then.
    return QStringLiteral(R"S(qm_stop() {
  trap '' HUP INT TERM PIPE
  qmjob=${qmjob:-${!:-}}
  if [ "$qmdone" != 1 ] && [ -n "$qmjob" ]; then
    : > "$qmtmp/stop"
    kill -TERM -- -"$qmjob" 2>/dev/null
    wait "$qmjob" 2>/dev/null
  fi
  [ -z "$qmbeat" ] || kill "$qmbeat" 2>/dev/null
  chmod -R u+rwX -- "$qmtmp" 2>/dev/null; rm -rf -- "$qmtmp"
}
qmdone=0
qmjob=
qmbeat=
trap qm_stop EXIT
set -m
{
set +m
trap : TERM
)S") + body
        + QStringLiteral(R"S(
} &
qmjob=$!
set +m
qmmain=$$
(
  trap 'kill -TERM "$qmmain"; exit' PIPE
  while sleep 1 >/dev/null 2>&1; do printf '\n' || { kill -TERM "$qmmain"; exit; }; done
) &
qmbeat=$!
wait "$qmjob"
qmdone=1
)S");
}

// Moves every top-level entry of the folder $1 into the destination, but
// only when none of them is there yet; says why not on standard error.
// A stop asked for before the moving starts moves nothing; once it started,
// TERM is ignored (by mv too), so an archive goes in whole or not at all.
const QString kMoveIn = QStringLiteral(R"S(qm_movein() {
  qmc=
  for qmf in "$1"/* "$1"/.[!.]* "$1"/..?*; do
    [ -e "$qmf" ] || [ -L "$qmf" ] || continue
    qmn=${qmf##*/}
    if [ -e "$qmdest/$qmn" ] || [ -L "$qmdest/$qmn" ]; then qmc="$qmc $qmn"; fi
  done
  if [ -n "$qmc" ]; then printf 'already in %s, left as they are:%s\n' "$qmdest" "$qmc" >&2; return 1; fi
  trap '' TERM
  [ -e "$qmtmp/stop" ] && { trap : TERM; return 1; }
  for qmf in "$1"/* "$1"/.[!.]* "$1"/..?*; do
    [ -e "$qmf" ] || [ -L "$qmf" ] || continue
    mv -n "$qmf" "$qmdest/" || { trap : TERM; return 1; }
    if [ -e "$qmf" ] || [ -L "$qmf" ]; then
      printf '%s appeared in %s meanwhile, left as it is\n' "${qmf##*/}" "$qmdest" >&2; trap : TERM; return 1
    fi
  done
  trap : TERM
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
  [ -e "$qmtmp/stop" ] && break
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

QString SFTPArchiveExtraction::stopScript(const QString& destinationPath, const QString& runId)
{
    // At most a minute: a script that does not go by then is left to its heartbeat.
    return QStringLiteral(R"S(qmdest=@DEST@
qmn=0
for qmd in "$qmdest"/.qm_extract.@ID@.*; do
  while [ -d "$qmd" ] && [ "$qmn" -lt 600 ]; do
    [ -f "$qmd/pid" ] && kill -TERM "$(cat "$qmd/pid")" 2>/dev/null
    sleep 0.1 2>/dev/null || sleep 1
    qmn=$((qmn + 1))
  done
done
)S")
        .replace(QStringLiteral("@DEST@"), SSHQuoting::findStart(destinationPath))
        .replace(QStringLiteral("@ID@"), runId);
}

QString SFTPArchiveExtraction::newRunId()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
}

QString SFTPArchiveExtraction::script(const QStringList& archivePaths, const QString& destinationPath,
                                      RemoteArchiveFormat format, int parallelism, const QString& runId)
{
    for (const QString& path : archivePaths) {
        if (path.contains(QLatin1Char('\n')) || path.contains(QChar(0)))
            throw TessalError::invalidPath(path);
    }
    // A delimiter no path can equal, so no path ends the list early and
    // runs as a command.
    const QString delimiter = QStringLiteral("QM_PATHS_EOF_") + newRunId();
    const QString paths = archivePaths.join(QLatin1Char('\n'));
    const QString destination = SSHQuoting::findStart(destinationPath);
    const bool singleFile = format == RemoteArchiveFormat::gzip || format == RemoteArchiveFormat::bzip2;
    const QString body = singleFile
        ? singleFileWorkers(format == RemoteArchiveFormat::gzip ? QStringLiteral(".gz")
                                                                : QStringLiteral(".bz2"),
                            remoteExtractionTool(format), std::max(1, parallelism), paths, delimiter)
        : archiveLoop(format, paths, delimiter);
    return prologue(destination, singleFile, runId) + QLatin1Char('\n') + runner(body);
}

RemoteExtractResult SFTPArchiveExtraction::run(SFTPProvider& provider, const QStringList& archivePaths,
                                               const QString& destinationPath, RemoteArchiveFormat format,
                                               int parallelism,
                                               std::shared_ptr<TransferCancellationToken> token,
                                               const RemoteExtractProgressCallback& onProgress)
{
    if (!provider.isConnected())
        throw TessalError::connectionFailed(QStringLiteral("Not connected"));
    if (archivePaths.isEmpty())
        return {};
    const QString runId = newRunId();
    const QString text = script(archivePaths, destinationPath, format, parallelism, runId);
    if (!token)
        token = TransferCancellationToken::current();
    if (token && token->isCancelled())
        throw TessalError::operationCancelled();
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
        text, 3600s, [&](const QString& line) { accumulator.record(line, total, onProgress); }, token);
    if (token && token->isCancelled()) {
        // Ending this side's ssh does not reach the server's script at once:
        // stop it there and wait until it has removed its private folder.
        // The clean-up has a token of its own: the cancelled one would stop
        // it before it starts.
        provider.runRemoteScript(stopScript(destinationPath, runId), 90s, {},
                                 std::make_shared<TransferCancellationToken>());
        throw TessalError::operationCancelled();
    }
    if (result.status == 0 || !accumulator.isEmpty())
        return accumulator.result();
    const QString error = result.error.value_or(QString()).trimmed();
    throw TessalError::connectionFailed(error.isEmpty() ? QStringLiteral("Remote extraction failed (exit ")
                                                + QString::number(result.status) + QLatin1Char(')')
                                                        : error);
}
