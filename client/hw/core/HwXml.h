#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace kelderwick::hw
{

// XML from outside (state blobs, preset files), read only when JUCE's parser can take it
// safely: valid UTF-8, at most 1 MiB, elements nested at most 64 deep (the parser recurses),
// and no processing instruction or document type after the XML declaration (the parser can
// loop on malformed ones). A leading UTF-8 byte-order mark is skipped. Null otherwise.
std::unique_ptr<juce::XmlElement> parseXmlGuarded (const void* utf8, size_t size);

// The XML a host stores through JUCE's binary wrapper, unwrapped with the same care.
std::unique_ptr<juce::XmlElement> xmlFromBinary (const void* data, int sizeInBytes);

} // namespace kelderwick::hw
