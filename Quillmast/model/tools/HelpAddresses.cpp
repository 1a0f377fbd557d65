/*
 * Works out where each help link leads. The three public methods differ only in the setting and
 * the page section they pass to address(), which reads the settings anew on each call.
 */
#include "Quillmast/model/tools/HelpAddresses.h"

#include "TessalCore/platform/UserDefaults.h"

#include <QCoreApplication>

HelpAddresses::HelpAddresses(const UserDefaults& defaults, QString helpPage)
    : m_defaults(defaults)
    , m_helpPage(std::move(helpPage))
{
}

std::optional<QUrl> HelpAddresses::helpPage() const
{
    return address(helpPageKey, QString());
}

std::optional<QUrl> HelpAddresses::bugReport() const
{
    return address(bugReportKey, bugReportSection);
}

std::optional<QUrl> HelpAddresses::featureRequest() const
{
    return address(featureRequestKey, featureRequestSection);
}

// With the program in /usr/bin, the cut at the last slash leaves /usr, which gives
// /usr/share/quillmast/help/index.html.
QString HelpAddresses::installedHelpPage()
{
    // bin/quillmast finds share/quillmast beside bin, as qm-askpass is found in libexec.
    const QString programFolder = QCoreApplication::applicationDirPath();
    return programFolder.left(programFolder.lastIndexOf(QLatin1Char('/')))
        + QStringLiteral("/share/quillmast/help/index.html");
}

// The local page stands in only when the key is absent. A key that is present but holds no usable
// address gives none, and the section is not added to a stored address.
std::optional<QUrl> HelpAddresses::address(const QString& key, const QString& section) const
{
    if (!m_defaults.contains(key)) {
        QUrl page = QUrl::fromLocalFile(m_helpPage);
        if (!section.isEmpty())
            page.setFragment(section);
        return page;
    }
    const std::optional<QString> stored = m_defaults.string(key);
    if (!stored)
        return std::nullopt;
    const QUrl url(*stored, QUrl::StrictMode);
    // A text such as “help.html” parses as a valid relative URL, so the scheme is tested as well.
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}
