/*
 * Table tests for Version::parse and compare, and for the URL rules used on installer links
 * (urlAllowed, with the list's hosts) and on the list itself (urlAllowedForManifest). Each table
 * row names its input and what is expected, and every failure prints the input.
 */
#include <client/update/UpdateUrl.h>
#include <client/update/UpdateVersion.h>

#include <gtest/gtest.h>

using namespace kelderwick::update;

TEST (UpdateVersion, ParsesOneToFourShortNumericParts)
{
    // A leading v or V and surrounding whitespace are dropped, each part loses its leading zeros
    // ("1.02" prints as "1.2"), and a part may have six digits.
    const std::pair<const char*, const char*> valid[] = {
        { "v1.2.3", "1.2.3" },
        { "V2", "2" },
        { " 1.0\n", "1.0" },
        { "0001", "1" },
        { "1.02", "1.2" },
        { "v2.1", "2.1" },
        { "999999.0.0.1", "999999.0.0.1" },
    };

    for (const auto& [text, printed] : valid)
    {
        const auto version = Version::parse (text);
        ASSERT_TRUE (version.has_value()) << text;
        EXPECT_EQ (version->toString(), printed) << text;
    }

    // Refused: no digits, more than four parts, letters or suffixes, empty parts, a sign, an inner
    // space, and a part of seven digits even when its value is 0, as in "1.0000000".
    for (const auto* text :
         { "", "v", "vv1", "1.0.2.7.1", "1.a", "2.1-beta", ".1", "1.", "1..2", "-1", "1 .2", "1234567", "1.0000000" })
        EXPECT_FALSE (Version::parse (text).has_value()) << text;
}

TEST (UpdateVersion, ComparesPartByPartWithMissingPartsAsZero)
{
    const std::tuple<const char*, const char*, int> cases[] = {
        { "2.0", "1.99.99", 1 }, { "1.0", "1", 0 },        { "1.2", "1.2.0.0", 0 },
        { "1.10", "1.9", 1 },    { "1.2", "1.2.0.1", -1 }, { "0.9", "1", -1 },
    };

    for (const auto& [a, b, expected] : cases)
    {
        EXPECT_EQ (Version::parse (a)->compare (*Version::parse (b)), expected) << a << " vs " << b;
        // Swapping the two sides must negate the result.
        EXPECT_EQ (Version::parse (b)->compare (*Version::parse (a)), -expected) << b << " vs " << a;
    }
}

TEST (UpdateUrl, AllowsHttpsOnPort443FromListedHostsOnly)
{
    const juce::StringArray hosts ("dl.kelderwick.example", "cdn.kelderwick.example");

    const std::tuple<const char*, bool, bool> cases[] = {
        { "https://dl.kelderwick.example/T.tar.gz", false, true },
        { "https://dl.kelderwick.example:443/T.tar.gz", false, true },
        { "https://DL.Kelderwick.Example/T.tar.gz", false, true },
        { "https://cdn.kelderwick.example", false, true },
        { "https://dl.kelderwick.example?file=T", false, true },
        { "https://dl.kelderwick.example#T", false, true },
        { "https://dl.kelderwick.example:8443/T.tar.gz", false, false },
        { "https://dl.kelderwick.example:/T.tar.gz", false, false },
        { "https://dl.kelderwick.example:44x/T.tar.gz", false, false },
        { "https://kelderwick.example/T.tar.gz", false, false },
        { "https://dl.kelderwick.example.evil.example/T.tar.gz", false, false },
        { "https://me@dl.kelderwick.example/T.tar.gz", false, false },
        { "https://evil.example\\@dl.kelderwick.example/T.tar.gz", false, false },
        { "https://dl%2ekelderwick.example/T.tar.gz", false, false },
        { "https://dl.kelderwick.example/T 1.tar.gz", false, false },
        { "https://dl.kelderwick.example/T.tar.gz\r\nX: 1", false, false },
        { "https:///T.tar.gz", false, false },
        { "HTTPS://dl.kelderwick.example/T.tar.gz", false, false },
        { "ftp://dl.kelderwick.example/T.tar.gz", true, false },
        { "http://dl.kelderwick.example/T.tar.gz", false, false },
        { "http://dl.kelderwick.example/T.tar.gz", true, false },
        { "http://127.0.0.1:8080/T.tar.gz", true, true },
        { "http://localhost/T.tar.gz", true, true },
        { "http://localhost/T.tar.gz", false, false },
    };

    for (const auto& [url, allowLocalHttp, expected] : cases)
        EXPECT_EQ (urlAllowed (url, hosts, allowLocalHttp), expected) << url << (allowLocalHttp ? " (local)" : "");
}

TEST (UpdateUrl, TrustsTheListsOwnHostButNotItsOtherFaults)
{
    // No host list is passed: the list's own host is accepted in any case and with an explicit
    // port 443.
    EXPECT_TRUE (urlAllowedForManifest ("https://updates.kelderwick.example/updates/manifest.json", false));
    EXPECT_TRUE (urlAllowedForManifest ("https://Updates.Kelderwick.Example:443/updates/manifest.json", false));

    // Refused even for that host: another port, user info, plain http, an empty host, and a URL
    // with nothing after the scheme.
    for (const auto* url : { "https://updates.kelderwick.example:8443/updates/manifest.json",
                             "https://me@updates.kelderwick.example/updates/manifest.json",
                             "http://updates.kelderwick.example/updates/manifest.json",
                             "https://:443/updates/manifest.json", "https://" })
        EXPECT_FALSE (urlAllowedForManifest (url, false)) << url;

    EXPECT_TRUE (urlAllowedForManifest ("http://127.0.0.1:8000/updates/manifest.json", true));
}
