#include "UpdateUrl.h"

namespace kelderwick::update
{

bool urlAllowed (const juce::String& url, const juce::StringArray& allowedHosts, bool allowLocalHttp)
{
    const auto isHttps = url.startsWith ("https://");
    const auto isLocalHttp = allowLocalHttp && url.startsWith ("http://");

    if (! isHttps && ! isLocalHttp)
        return false;

    const auto authority = url.fromFirstOccurrenceOf ("://", false, false)
                               .upToFirstOccurrenceOf ("/", false, false)
                               .upToFirstOccurrenceOf ("?", false, false)
                               .upToFirstOccurrenceOf ("#", false, false);

    // User information and escapes could make a client resolve a host other than the one we see.
    if (authority.isEmpty() || authority.containsAnyOf ("@\\ %") || url.containsAnyOf ("\r\n\t "))
        return false;

    auto host = authority.toLowerCase();
    juce::String port;

    if (host.containsChar (':'))
    {
        port = host.fromLastOccurrenceOf (":", false, false);
        host = host.upToLastOccurrenceOf (":", false, false);

        if (port.isEmpty() || ! port.containsOnly ("0123456789"))
            return false;
    }

    // An empty host names no server; refusing it keeps the manifest test from trusting itself.
    if (host.isEmpty())
        return false;

    if (! isHttps)
        return host == "127.0.0.1" || host == "localhost";

    return (port.isEmpty() || port == "443") && allowedHosts.contains (host);
}

bool urlAllowedForManifest (const juce::String& url, bool allowLocalHttp)
{
    return urlAllowed (url, juce::StringArray (juce::URL (url).getDomain().toLowerCase()), allowLocalHttp);
}

} // namespace kelderwick::update
