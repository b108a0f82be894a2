/*
 * Saves and loads user presets as XML files. save takes the processor's preset XML, stamps it with
 * the product's code and model, format 1 and the preset name, and writes it through a temporary
 * file. load first runs check, which tests the file in order: extension, existence, size, complete
 * parsing, root tag and product, format, and that each PARAM value is a number with at least one
 * id. Only then does load require an id the processor knows and hand the document to the
 * processor. Each failure returns an Outcome carrying a sentence for the user. Folder helpers keep
 * presets under the user's Documents folder.
 */
#include "HwPresetFile.h"

#include "HwProcessor.h"

#include <client/hw/core/HwXml.h>

#include <cmath>

namespace kelderwick::hw
{
namespace
{
    PresetFile::Outcome failure (const juce::File& file, const juce::String& message)
    {
        return { false, message, file };
    }

    juce::File companyFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Kelderwick");
    }

    juce::String quoted (const juce::File& file)
    {
        return "\"" + file.getFileName() + "\"";
    }

    // A setting's text: digits, signs, points and exponents only, and a finite number.
    bool isNumberText (const juce::String& text)
    {
        // Only the characters are checked; getDoubleValue decides what the text means, and
        // isfinite turns away text that comes out as infinity or NaN.
        const auto t = text.trim();
        if (t.isEmpty() || ! t.containsOnly ("0123456789.-+eE"))
            return false;
        return std::isfinite (t.getDoubleValue());
    }

    // The document must end with its root's closing tag (or be a childless "/>" element):
    // a cut-off file can still parse.
    bool isComplete (const juce::String& text, const juce::XmlElement& root)
    {
        // Example: a file cut after "<PARAM id="x" value="1"/>" can still yield a root, but its
        // text no longer ends with the root's closing tag.
        const auto trimmed = text.trimEnd();
        return trimmed.endsWith ("</" + root.getTagName() + ">") ||
               (root.getNumChildElements() == 0 && trimmed.endsWith ("/>"));
    }
} // namespace

// The product folder is created by no one here. When it is missing, the first former badge whose
// folder exists and moves successfully becomes it; a failed move leaves the next badge to try.
juce::File PresetFile::defaultFolder (const ProductInfo& info)
{
    const auto productFolder = companyFolder().getChildFile (juce::File::createLegalFileName (info.model));
    if (! productFolder.exists())
    {
        for (const auto& former : info.badges)
        {
            const auto old = companyFolder().getChildFile (juce::File::createLegalFileName (former));
            if (old.isDirectory() && old.moveFileTo (productFolder))
                break;
        }
    }
    return productFolder.getChildFile ("Presets");
}

juce::File PresetFile::ensureDefaultFolder (const ProductInfo& info)
{
    const auto folder = defaultFolder (info);
    folder.createDirectory();
    return folder;
}

// An empty File gives an empty result. A file already ending in the preset extension, in any case,
// is kept unchanged.
juce::File PresetFile::withExtension (const ProductInfo& info, const juce::File& file)
{
    if (file == juce::File())
        return {};

    const auto extension = file.getFileExtension();
    if (extension.equalsIgnoreCase (info.presetExtension))
        return file;

    auto base = file.getFileName();
    // The extension length includes its dot, so 1 to 15 letters or digits count as a real
    // extension to replace. Example: "Warm.txt" becomes "Warm" plus the preset extension. "Take
    // 1.5 dB" has ".5 dB", which holds spaces, so it keeps its whole name and gains the extension.
    if (extension.length() >= 2 && extension.length() <= 16 &&
        extension.substring (1).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
        base = file.getFileNameWithoutExtension();

    return file.getSiblingFile (base + info.presetExtension);
}

juce::String PresetFile::suggestedFileName (const juce::String& displayName)
{
    // Only the part after the last " / " is used, so "Factory / Warm Bus" suggests "Warm Bus"; a
    // name that becomes empty once made legal falls back to "My preset".
    const auto name =
        displayName.contains (" / ") ? displayName.fromLastOccurrenceOf (" / ", false, false) : displayName;
    const auto legal = juce::File::createLegalFileName (name.trim());
    return legal.isEmpty() ? juce::String ("My preset") : legal;
}

PresetFile::Outcome PresetFile::save (Processor& processor, const juce::File& chosen)
{
    const auto& info = processor.getSpec().product;
    const auto file = withExtension (info, chosen);
    if (file == juce::File())
        return failure (file, "No file was chosen.");

    auto document = processor.userPresetXml();
    if (document == nullptr)
        return failure (file, "The settings could not be read.");

    // The file name without extension becomes the preset's name, both in the document and on the
    // processor.
    const auto presetName = file.getFileNameWithoutExtension();
    document->setAttribute ("product", info.codeName);
    document->setAttribute ("productName", info.model);
    document->setAttribute ("presetFormat", 1);
    document->setAttribute ("presetName", presetName);

    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory())
        return failure (file, "The folder " + folder.getFullPathName() + " could not be created.");

    // Written beside the target and moved over it, so an existing file is never half-written.
    juce::TemporaryFile temporary (file);
    // Failure either to write the temporary file or to move it over the target gives the same
    // read-only hint.
    if (! document->writeTo (temporary.getFile()) || ! temporary.overwriteTargetFileWithTemporary())
        return failure (file, "The preset could not be written to " + file.getFullPathName() +
                                  ". Check that the folder is not read-only.");

    // Set only after the file is in place, so a failed save leaves the processor's preset name as
    // it was.
    processor.setUserPresetName (presetName);
    return { true, {}, file };
}

PresetFile::Outcome PresetFile::check (const ProductInfo& info, const juce::String& expectedRootTag,
                                       const juce::File& file, std::unique_ptr<juce::XmlElement>* out)
{
    const auto name = quoted (file);
    const auto& model = info.model;

    if (! file.getFileExtension().equalsIgnoreCase (info.presetExtension))
        return failure (file, name + " is not a " + model + " preset. " + model + " presets end in " +
                                  info.presetExtension + ".");
    if (! file.existsAsFile())
        return failure (file, name + " could not be found.");

    // A size of zero or less, including an unreadable size, is reported as empty.
    const auto size = file.getSize();
    if (size <= 0)
        return failure (file, name + " is empty, so it was not loaded.");
    // maxBytes is 1 MiB, so a larger file is refused before being read.
    if (size > maxBytes)
        return failure (file, name + " is too large to be a preset, so it was not loaded.");

    juce::MemoryBlock bytes;
    std::unique_ptr<juce::XmlElement> root;
    // A failed read leaves root null and is reported as damaged. The text is built only for a
    // parsed document.
    if (file.loadFileAsData (bytes))
        root = parseXmlGuarded (bytes.getData(), bytes.getSize());
    const auto text = root != nullptr
                          ? juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize())
                          : juce::String();
    if (root == nullptr || ! isComplete (text, *root))
        return failure (file, name + " is damaged or incomplete, so it was not loaded.");

    const auto product = root->getStringAttribute ("product");
    if (! root->hasTagName (expectedRootTag) || product != info.codeName)
    {
        // productName falls back to the product code. A file from another product, with either of
        // them set, names that product. A wrong root tag with the right product, or a file naming
        // no product, gets the general message.
        const auto productName = root->getStringAttribute ("productName", product);
        if (productName.isNotEmpty() && product != info.codeName)
            return failure (file, name + " is a preset for " + productName + ", so it was not loaded.");
        return failure (file, name + " is not a " + model + " preset, so it was not loaded.");
    }

    // A missing presetFormat reads as 0 and gets the same "newer version" message as any value
    // other than 1.
    if (root->getIntAttribute ("presetFormat", 0) != 1)
        return failure (file, name + " was saved by a newer version of " + model + ", so it was not loaded.");

    // Every PARAM must carry a numeric value, even one without an id, but at least one must have
    // an id.
    int withId = 0;
    for (auto* param : root->getChildWithTagNameIterator ("PARAM"))
    {
        if (! param->hasAttribute ("value") || ! isNumberText (param->getStringAttribute ("value")))
            return failure (file, name + " has a setting that is not a number, so it was not loaded.");
        if (param->getStringAttribute ("id").isNotEmpty())
            ++withId;
    }
    if (withId == 0)
        return failure (file, name + " has no " + model + " settings in it, so it was not loaded.");

    // The parsed document is handed out only when every check has passed.
    if (out != nullptr)
        *out = std::move (root);
    return { true, {}, file };
}

PresetFile::Outcome PresetFile::load (Processor& processor, const juce::File& file)
{
    const auto& info = processor.getSpec().product;
    std::unique_ptr<juce::XmlElement> document;
    // The root tag expected is the parameter state's tree type, so a preset must have been written
    // from that same state.
    auto outcome = check (info, processor.getParameterState().state.getType().toString(), file, &document);
    if (! outcome.ok)
        return outcome;

    // Bypass is the plug-in's own switch, not one of the unit's settings.
    bool known = false;
    // One id naming a known parameter is enough; unknown ids do not fail the load here.
    for (auto* param : document->getChildWithTagNameIterator ("PARAM"))
        known = known || processor.paramSpec (param->getStringAttribute ("id")).has_value();
    const auto name = quoted (file);
    if (! known)
        return failure (file, name + " has no " + info.model + " settings in it, so it was not loaded.");

    // A refusal by the processor is reported as a foreign preset.
    if (! processor.loadUserPresetState (*document, file.getFileNameWithoutExtension()))
        return failure (file, name + " is not a " + info.model + " preset, so it was not loaded.");
    return outcome;
}

} // namespace kelderwick::hw
