/*
 * Parses the helper's arguments and runs the one mode they ask for: print the version, serve or
 * install. run checks the whole command line before a mode starts, and the outcome comes back as a
 * HelperCommandLine, with exit code 2 for wrong usage and 1 for a failure while serving or
 * installing.
 */
#include "helper/lib/HelperCommandLine.h"

#include "helper/lib/ClientRequirement.h"
#include "helper/lib/CommandAuthoriser.h"
#include "helper/lib/HelperConstants.h"
#include "helper/lib/HelperInstaller.h"
#include "helper/lib/HelperService.h"

#include <sys/resource.h>

namespace {

const QString usage = QStringLiteral("usage: quillmast-helper --version\n"
                                     "       quillmast-helper --serve --client PATH [--authoriser PATH]\n"
                                     "       quillmast-helper --install --client PATH [--root DIR]\n");

HelperCommandLine failed(int exitCode, const QString& why)
{
    return {exitCode, {}, why + QLatin1Char('\n')};
}

// A tree is walked with a descriptor per level; systemd's soft limit of
// 1024 would refuse trees the hard limit can hold.
void raiseDescriptorLimit()
{
    rlimit limit{};
    // A process may raise its soft limit up to the hard one without privilege; if setrlimit fails,
    // the old limit stays and serving goes on.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

HelperCommandLine serve(const QString& client, const QString& authoriser)
{
    raiseDescriptorLimit();
    auto requirement = std::make_shared<ClientRequirement>(client);
    // Checked before the socket is taken: without a recorded file the requirement would refuse
    // every peer.
    if (!requirement->isRecorded())
        return failed(1, QStringLiteral("The client is not an executable file: %1").arg(client));
    UniqueFd listener = HelperService::systemdListener();
    if (!listener.isValid())
        return failed(1, QStringLiteral("No listening socket was passed by systemd"));
    HelperService service(std::move(listener), requirement,
                          authoriser.isEmpty() ? std::make_shared<CommandAuthoriser>()
                                               : std::make_shared<CommandAuthoriser>(authoriser));
    return service.run() ? HelperCommandLine{} : failed(1, QStringLiteral("The listening socket failed"));
}

}  // namespace

HelperCommandLine HelperCommandLine::run(const QStringList& arguments)
{
    if (arguments == QStringList{QStringLiteral("--version")})
        return {0, HelperConstants::helperVersion + QLatin1Char('\n'), {}};
    QStringList rest = arguments;
    // The mode may stand anywhere in the list. With --serve present, --install is left in the list
    // and not taken as a mode.
    const bool serving = rest.removeOne(QStringLiteral("--serve"));
    const bool installing = !serving && rest.removeOne(QStringLiteral("--install"));
    QString client;
    QString option;
    QString optionValue;
    // Options come as name and value; a single word left over keeps rest non-empty and is refused
    // after the loop.
    while (rest.size() >= 2) {
        const QString name = rest.takeFirst();
        const QString value = rest.takeFirst();
        // A repeated --client overwrites the earlier one. One other option is kept by name until
        // the mode decides whether it fits: --serve --client /c --root /r ends in the usage text.
        if (name == QLatin1String("--client"))
            client = value;
        else if (option.isEmpty())
            std::tie(option, optionValue) = std::pair(name, value);
        else
            return {2, {}, usage};
    }
    const QString allowedOption = serving ? QStringLiteral("--authoriser") : QStringLiteral("--root");
    if ((!serving && !installing) || !rest.isEmpty() || client.isEmpty()
        || (!option.isEmpty() && option != allowedOption))
        return {2, {}, usage};
    if (serving)
        return serve(client, optionValue);
    // install answers with the reason it failed, empty on success.
    const QString failure = HelperInstaller(client, optionValue).install();
    return failure.isEmpty() ? HelperCommandLine{} : failed(1, failure);
}
