#pragma once

#include <juce_core/juce_core.h>

namespace kelderwick::update
{

// Whether an installer may be fetched from this address: https on port 443 from one of the listed
// hosts, with nothing in the authority that could make a client reach a different host. Plain
// http to this machine is allowed only for development.
bool urlAllowed (const juce::String& url, const juce::StringArray& allowedHosts, bool allowLocalHttp);

// The same test for the update list's own address, whose host is trusted by construction.
bool urlAllowedForManifest (const juce::String& url, bool allowLocalHttp);

} // namespace kelderwick::update
