/*
 * Checks how DesktopApplications::arrange turns the applications found for a file, and an optional
 * default, into a list of choices. Only the titles are compared: the default comes first with a
 * mark, then the others by name, with duplicates dropped.
 */
#include "Quillmast/model/platform/DesktopApplications.h"

#include <gtest/gtest.h>

namespace {

DesktopApplication app(const char* id, const char* name)
{
    return {QString::fromUtf8(id), QString::fromUtf8(name), QString()};
}

QStringList titlesOf(const QList<OpenWithChoice>& choices)
{
    QStringList titles;
    for (const OpenWithChoice& choice : choices)
        titles.append(choice.title);
    return titles;
}

struct ArrangeCase
{
    const char* name;
    DesktopApplications::ForFile found;
    QStringList titles;
};

// gtest finds this by its name and argument type and uses it to show the parameter; otherwise it
// would print the bytes of the struct.
void PrintTo(const ArrangeCase& value, std::ostream* os)
{
    *os << value.name;
}

class DesktopApplicationsArrange : public ::testing::TestWithParam<ArrangeCase>
{
};

TEST_P(DesktopApplicationsArrange, PutsTheDefaultFirstAndTheOthersByNameOnce)
{
    EXPECT_EQ(titlesOf(DesktopApplications::arrange(GetParam().found)), GetParam().titles);
}

// NoDefault shows that case is ignored: by character code "Beta" would come before "alpha". A
// default is also among the found applications, so it must be left out of the rest: in
// TheSameEntryTwiceIsListedOnce three entries and a default give two titles.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopApplicationsArrange,
    ::testing::Values(
        ArrangeCase{"DefaultSortingLastComesFirst",
                    {{app("b.desktop", "beta"), app("z.desktop", "Zeta"), app("a.desktop", "Alpha")},
                     app("z.desktop", "Zeta")},
                    {QStringLiteral("Zeta (default)"), QStringLiteral("Alpha"), QStringLiteral("beta")}},
        ArrangeCase{"NoDefault",
                    {{app("b.desktop", "Beta"), app("a.desktop", "alpha")}, std::nullopt},
                    {QStringLiteral("alpha"), QStringLiteral("Beta")}},
        ArrangeCase{"TheSameEntryTwiceIsListedOnce",
                    {{app("a.desktop", "Alpha"), app("a.desktop", "Alpha"), app("v.desktop", "Vim")},
                     app("v.desktop", "Vim")},
                    {QStringLiteral("Vim (default)"), QStringLiteral("Alpha")}},
        ArrangeCase{"NothingKnown", {{}, std::nullopt}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
