/*
 * Exercises preset checking, loading, saving and naming against the limiter processor fixture.
 * Each test writes its files into a throwaway folder, then calls the static PresetFile functions.
 * It compares the outcome's ok flag and message, the processor's parameter values, its displayed
 * preset name and its undo history. The preset helper wraps a body of PARAM elements in the root
 * element and attributes a good file carries, so each refusal case differs from a good file in one
 * way. Messages are compared word for word, so any change to the wording in the preset code must
 * be mirrored here.
 */
#include "ProcessorFixture.h"

#include <client/hw/processor/HwPresetFile.h>

#include <gtest/gtest.h>

using kelderwick::hw::PresetFile;
using kwt7::test::LimiterFixture;

namespace
{
// Gives each test its own folder: the temporary file supplies a unique path, the constructor makes
// it a directory, and the destructor deletes it with everything inside, so no test sees another's
// files.
struct PresetFolder
{
    juce::TemporaryFile name;
    // Declared after name because members initialise in declaration order; swapping the two would
    // read the path from an unconstructed temporary file.
    juce::File folder = name.getFile();
    PresetFolder() { folder.createDirectory(); }
    ~PresetFolder() { folder.deleteRecursively(); }

    // Replaces any earlier contents and returns the file, so a case can be written and named in
    // one expression.
    juce::File write (const char* fileName, const juce::String& text) const
    {
        const auto file = folder.getChildFile (fileName);
        file.replaceWithText (text);
        return file;
    }
};

// Reused by the cases that build their own root element, so only the root differs from a generated
// preset.
const char* header = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// An empty attributes string leaves out presetFormat, which is how the old case produces a file
// without it.
juce::String preset (const juce::String& attributes, const juce::String& body)
{
    return juce::String (header) + "\n<Tamberlo program=\"0\" product=\"Tamberlo\" productName=\"KW-T7\" " +
           attributes + ">\n" + body + "</Tamberlo>\n";
}
} // namespace

TEST (PresetFile, CheckRefusesBadFilesWithTheirMessage)
{
    LimiterFixture f;
    // The product information that check compares a file's root attributes against.
    const auto& info = f.processor->getSpec().product;
    PresetFolder dir;
    const juce::String good = R"(<PARAM id="threshold" value="5"/>)";

    struct Case
    {
        juce::File file;
        const char* message;
    };
    // Each case differs from a good preset in one way: the extension, a missing file, no bytes,
    // one byte over a mebibyte, a cut-off closing tag, another product, another root element, no
    // presetFormat attribute, a value too large for a float, and no PARAM at all.
    const Case cases[] = {
        { dir.write ("x.xml", preset ("presetFormat=\"1\"", good)),
          "\"x.xml\" is not a KW-T7 preset. KW-T7 presets end in .tamberlopreset." },
        { dir.folder.getChildFile ("gone.tamberlopreset"), "\"gone.tamberlopreset\" could not be found." },
        { dir.write ("empty.tamberlopreset", ""), "\"empty.tamberlopreset\" is empty, so it was not loaded." },
        { dir.write ("big.tamberlopreset", juce::String::repeatedString ("x", 1024 * 1024 + 1)),
          "\"big.tamberlopreset\" is too large to be a preset, so it was not loaded." },
        { dir.write ("cut.tamberlopreset",
                     preset ("presetFormat=\"1\"", good).upToLastOccurrenceOf ("</Tamberlo", false, false)),
          "\"cut.tamberlopreset\" is damaged or incomplete, so it was not loaded." },
        { dir.write ("other.tamberlopreset",
                     juce::String (header) + "<Tamberlo product=\"Vardo\" productName=\"KW-2\" presetFormat=\"1\">" +
                         good + "</Tamberlo>"),
          "\"other.tamberlopreset\" is a preset for KW-2, so it was not loaded." },
        { dir.write ("odd.tamberlopreset", juce::String (header) + "<Settings>" + good + "</Settings>"),
          "\"odd.tamberlopreset\" is not a KW-T7 preset, so it was not loaded." },
        { dir.write ("old.tamberlopreset", preset ("", good)),
          "\"old.tamberlopreset\" was saved by a newer version of KW-T7, so it was not loaded." },
        { dir.write ("inf.tamberlopreset", preset ("presetFormat=\"1\"", R"(<PARAM id="threshold" value="1e999"/>)")),
          "\"inf.tamberlopreset\" has a setting that is not a number, so it was not loaded." },
        { dir.write ("none.tamberlopreset", preset ("presetFormat=\"1\"", "")),
          "\"none.tamberlopreset\" has no KW-T7 settings in it, so it was not loaded." },
    };

    for (const auto& c : cases)
    {
        // check is given no processor, so it can only report on the file and never changes a
        // parameter.
        const auto outcome = PresetFile::check (info, "Tamberlo", c.file);
        EXPECT_FALSE (outcome.ok);
        EXPECT_EQ (outcome.message, c.message);
    }

    // Spaces around a number are expected to pass the check.
    const auto spaced =
        dir.write ("ok.tamberlopreset", preset ("presetFormat=\"1\"", R"(<PARAM id="mix" value=" 0.5 "/>)"));
    EXPECT_TRUE (PresetFile::check (info, "Tamberlo", spaced).ok);
    // An id the processor has no parameter for counts as no setting, so a file holding only that
    // is refused by load with the no-settings message.
    const auto unknown =
        dir.write ("alien.tamberlopreset", preset ("presetFormat=\"1\"", R"(<PARAM id="warp" value="1"/>)"));
    EXPECT_EQ (PresetFile::load (*f.processor, unknown).message,
               "\"alien.tamberlopreset\" has no KW-T7 settings in it, so it was not loaded.");

    // Bypass is the plug-in's own switch, not one of the unit's settings.
    f.turn ("threshold", 0.3f);
    const auto onlyBypass =
        dir.write ("bypass.tamberlopreset", preset ("presetFormat=\"1\"", R"(<PARAM id="bypass" value="1"/>)"));
    EXPECT_EQ (PresetFile::load (*f.processor, onlyBypass).message,
               "\"bypass.tamberlopreset\" has no KW-T7 settings in it, so it was not loaded.");
    EXPECT_FLOAT_EQ (f.param ("threshold").getValue(), 0.3f);
}

// Text editors on some systems put a byte-order mark before what they save.
TEST (PresetFile, AFileStartingWithAByteOrderMarkLoads)
{
    LimiterFixture f;
    PresetFolder dir;
    const auto text = preset ("presetFormat=\"1\"", R"(<PARAM id="threshold" value="5"/>)");
    const auto file = dir.folder.getChildFile ("Edited.tamberlopreset");
    juce::MemoryOutputStream bytes;
    bytes.write ("\xef\xbb\xbf", 3);
    bytes << text;
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getDataSize()));

    const auto outcome = PresetFile::load (*f.processor, file);
    ASSERT_TRUE (outcome.ok) << outcome.message;
    EXPECT_FLOAT_EQ (f.param ("threshold").getValue(), 0.5f);
}

// A save under a .xml name, then a reset, then a load, then one undo: this shows that load's
// parameter changes and its name change form a single undo step.
TEST (PresetFile, SaveAndLoadAreOneUndoStepWithTheName)
{
    LimiterFixture f;
    auto& p = *f.processor;
    PresetFolder dir;
    f.turn ("threshold", 0.7f);
    f.turn ("mix", 0.4f);

    // save swaps the extension and takes the display name from the file's base name.
    const auto saved = PresetFile::save (p, dir.folder.getChildFile ("Vocal.xml"));
    ASSERT_TRUE (saved.ok) << saved.message;
    EXPECT_EQ (saved.file.getFileName(), "Vocal.tamberlopreset");
    EXPECT_EQ (p.presetDisplayName(), "Vocal");
    const auto document = juce::parseXML (saved.file);
    ASSERT_NE (document, nullptr);
    juce::StringArray attributes;
    for (int i = 0; i < document->getNumAttributes(); ++i)
        attributes.add (document->getAttributeName (i) + "=" + document->getAttributeValue (i));
    // Compared as an ordered list, so both which root attributes are written and their order are
    // fixed, with presetName carrying the display name.
    EXPECT_EQ (attributes, juce::StringArray ({ "program=0", "product=Tamberlo", "productName=KW-T7", "presetFormat=1",
                                                "presetName=Vocal" }));
    // Controller mappings stay out of preset files.
    EXPECT_EQ (document->getChildByName ("MIDI_MAPPINGS"), nullptr);

    // After the reset the name is Init, so the later checks can tell the loaded name apart from
    // it.
    p.resetToDefaults();
    EXPECT_EQ (p.presetDisplayName(), "Init");
    const auto loaded = PresetFile::load (p, saved.file);
    ASSERT_TRUE (loaded.ok) << loaded.message;
    EXPECT_FLOAT_EQ (f.param ("threshold").getValue(), 0.7f);
    EXPECT_FLOAT_EQ (f.param ("mix").getValue(), 0.4f);
    EXPECT_EQ (p.presetDisplayName(), "Vocal");

    // A single undo takes threshold back to the reset value 0 and the name back to Init.
    p.getUndoHistory().undo();
    EXPECT_EQ (f.param ("threshold").getValue(), 0.0f);
    EXPECT_EQ (p.presetDisplayName(), "Init");
}

TEST (PresetFile, AFailedSaveLeavesTheOldFileAndTheName)
{
    LimiterFixture f;
    auto& p = *f.processor;
    PresetFolder dir;
    // The last expectation checks that this name survives both failed saves.
    p.applyPresetTag ("user:Before");

    // A folder that cannot be made: its parent is a file.
    const auto blocker = dir.write ("blocker", "a file");
    // Two levels below a plain file, so the parent folder cannot be created.
    const auto inside = blocker.getChildFile ("Sub").getChildFile ("X.tamberlopreset");
    auto outcome = PresetFile::save (p, inside);
    EXPECT_FALSE (outcome.ok);
    EXPECT_EQ (outcome.message,
               "The folder " + inside.getParentDirectory().getFullPathName() + " could not be created.");

    // A target that cannot be replaced: it is a folder holding something of the user's.
    const auto target = dir.folder.getChildFile ("Keep.tamberlopreset");
    // The target path is a directory with a file in it, so the save cannot put a file in its
    // place.
    target.createDirectory();
    target.getChildFile ("notes.txt").replaceWithText ("old contents");
    outcome = PresetFile::save (p, target);
    EXPECT_FALSE (outcome.ok);
    EXPECT_EQ (outcome.message, "The preset could not be written to " + target.getFullPathName() +
                                    ". Check that the folder is not read-only.");
    EXPECT_EQ (target.getChildFile ("notes.txt").loadFileAsString(), "old contents");
    // findFiles counts files only, and the folder holds just blocker and the Keep directory, so a
    // count of 1 shows no temporary file was left beside the target.
    EXPECT_EQ (dir.folder.getNumberOfChildFiles (juce::File::findFiles), 1); // no temporary file left
    EXPECT_EQ (p.presetDisplayName(), "Before");
}

// withExtension appends the extension when it is missing, replaces a different one, and keeps a
// matching one in any letter case as written.
TEST (PresetFile, NamesAndExtensions)
{
    LimiterFixture f;
    const auto& info = f.processor->getSpec().product;
    const juce::File base ("/tmp/presets");
    EXPECT_EQ (PresetFile::withExtension (info, base.getChildFile ("Vocal.xml")).getFileName(), "Vocal.tamberlopreset");
    EXPECT_EQ (PresetFile::withExtension (info, base.getChildFile ("Vocal.TAMBERLOPRESET")).getFileName(),
               "Vocal.TAMBERLOPRESET");
    // The dot in this name is not treated as an extension to replace: the whole name is kept and
    // the extension appended.
    EXPECT_EQ (PresetFile::withExtension (info, base.getChildFile ("Take 2.5 final")).getFileName(),
               "Take 2.5 final.tamberlopreset");
    // An empty File stays empty instead of gaining an extension.
    EXPECT_EQ (PresetFile::withExtension (info, juce::File()), juce::File());
    // Only the part after the slash is kept, trimmed; a blank name falls back to a fixed default.
    EXPECT_EQ (PresetFile::suggestedFileName ("Drums / Punch"), "Punch");
    EXPECT_EQ (PresetFile::suggestedFileName ("  "), "My preset");
    // Only the ending is checked, since the start of the path depends on the user's system.
    EXPECT_TRUE (PresetFile::defaultFolder (info).getFullPathName().endsWith ("Kelderwick/KW-T7/Presets"));
}
