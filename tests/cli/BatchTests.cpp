// Several files rendered into a folder at once, as a catalogue is prepared for delivery.

#include "CliProgram.h"

#include <cmath>
#include <map>

using namespace kwt7test;

namespace
{
// Used both as the sample rate and, in writeChord, as the frame count, so each chord lasts one
// second.
constexpr int rate = 48000;

// A second of a stereo chord, loud enough to be limited, different in each file.
bool writeChord (const juce::File& file, int format, double rootHz)
{
    // Three partials at 1, 1.25 and 1.5 times the root, each of amplitude 0.3, so the peak is at
    // most 0.9. The channel index shifts the phase by one radian, so left and right differ.
    return writeSound (file, format, 2, rate,
                       [rootHz] (juce::int64 i, int ch)
                       {
                           const double t = (double) i / rate;
                           double x = 0.0;
                           for (const double ratio : { 1.0, 1.25, 1.5 })
                               x += 0.3 * std::sin (2.0 * 3.141592653589793 * rootHz * ratio * t + ch);
                           return (float) x;
                       });
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// Adds to the CLI fixture a helper that makes a named output folder inside the test folder.
struct BatchCommand : CliTest
{
    juce::File out (const char* name)
    {
        auto dir = folder.getChildFile (name);
        dir.createDirectory();
        return dir;
    }
};
} // namespace

// One unreadable file among good ones: the good ones are written as single renders write them,
// the bad one is named, the status is 2 and no temporary file is left; one or two at a time give
// the same files.
TEST_F (BatchCommand, RendersEveryFileAndNamesTheOneThatFails)
{
    ASSERT_TRUE (writeChord (folder.getChildFile ("a.wav"), floatWav, 110.0));
    ASSERT_TRUE (writeChord (folder.getChildFile ("b.aiff"), SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 147.0));
    ASSERT_TRUE (writeChord (folder.getChildFile ("c.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 196.0));
    // A file with an audio extension whose contents are plain text.
    folder.getChildFile ("bad.wav").replaceWithText ("not audio");
    // bad.wav is listed second so the table order can be checked around it.
    const juce::StringArray inputs { path ("a.wav"), path ("bad.wav"), path ("b.aiff"), path ("c.flac") };
    const juce::StringArray settings { "--threshold", "8", "--timeConstant", "3" };
    const juce::StringArray written { "a.wav", "b.aiff", "c.flac" };

    // Kept per job count so both batch outputs can be compared with single renders.
    std::map<int, juce::File> folders;
    for (const int jobs : { 1, 2 })
    {
        SCOPED_TRACE (jobs);
        // Separate folders, so neither run sees the other's files.
        const auto dir = out (jobs == 1 ? "one" : "two");
        folders[jobs] = dir;
        juce::StringArray args { "render" };
        args.addArray (inputs);
        // The output folder follows the inputs, then the job count.
        args.addArray ({ dir.getFullPathName(), "-j", juce::String (jobs) });
        args.addArray (settings);

        const auto run = kwt7 (args);
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_TRUE (run.output.contains (path ("bad.wav") + " was not rendered: you gave an input file, bad.wav, that "
                                                             "is not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file this "
                                                             "renderer can read.\n"))
            << run.output;
        // The closing table, in input order.
        EXPECT_LT (run.output.indexOf ("\na.wav "), run.output.indexOf ("\nbad.wav "));
        // The name column is padded with spaces before the status.
        EXPECT_TRUE (run.output.contains ("\nbad.wav         failed\n")) << run.output;
        EXPECT_LT (run.output.indexOf ("\nbad.wav "), run.output.indexOf ("\nb.aiff "));

        // Directories are listed too, so a leftover temporary file or folder shows up as an extra
        // name.
        juce::StringArray names;
        for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());
        names.sort (false);
        EXPECT_EQ (names, written);
    }

    for (const auto& name : written)
    {
        SCOPED_TRACE (name);
        // A single render names an output file instead of a folder.
        juce::StringArray single { "render", path (name.toRawUTF8()), path (("single-" + name).toRawUTF8()) };
        single.addArray (settings);
        ASSERT_EQ (kwt7 (single).exitCode, 0);
        const auto alone = bytesOf (folder.getChildFile ("single-" + name));
        // More than 1000 bytes rules out an empty or header-only file.
        EXPECT_GT (alone.getSize(), 1000u);
        // The batch files must be byte for byte the same as the single render, for one job and for
        // two.
        EXPECT_TRUE (bytesOf (folders[1].getChildFile (name)) == alone);
        EXPECT_TRUE (bytesOf (folders[2].getChildFile (name)) == alone);
    }
}

TEST_F (BatchCommand, JsonListsEveryFileInInputOrder)
{
    ASSERT_TRUE (writeChord (folder.getChildFile ("a.wav"), floatWav, 110.0));
    ASSERT_TRUE (writeChord (folder.getChildFile ("b.wav"), floatWav, 147.0));
    const auto dir = out ("out");
    // missing.wav is never created; kwt7Json reads standard output alone.
    const auto list = kwt7Json ({ "render", path ("b.wav"), path ("missing.wav"), path ("a.wav"), dir.getFullPathName(),
                                  "--json", "--mix", "50" });
    ASSERT_TRUE (list.isArray());
    // Every input gets an entry, including the one that failed.
    ASSERT_EQ (list.size(), 3);
    EXPECT_EQ (list[0]["file"].toString(), path ("b.wav"));
    EXPECT_EQ (list[1]["file"].toString(), path ("missing.wav"));
    EXPECT_EQ (list[1]["error"].toString(), path ("missing.wav") + " was not rendered: the input file you gave, " +
                                                path ("missing.wav") + ", does not exist.");
    // A failed entry carries an error and no input measurements.
    EXPECT_FALSE (list[1].hasProperty ("input"));
    EXPECT_EQ (list[2]["file"].toString(), path ("a.wav"));
    for (const int i : { 0, 2 })
    {
        EXPECT_FALSE (list[i].hasProperty ("error"));
        for (const auto* key : { "integratedLufs", "loudnessRangeLu", "truePeakDbtp", "samplePeakDbfs" })
        {
            EXPECT_TRUE (list[i]["input"].hasProperty (key)) << key;
            EXPECT_TRUE (list[i]["output"].hasProperty (key)) << key;
        }
        EXPECT_TRUE (list[i]["gainReduction"].hasProperty ("deepestDb"));
        EXPECT_TRUE (list[i]["gainReduction"].hasProperty ("averageDb"));
        EXPECT_EQ ((double) list[i]["outputParameterDb"], 0.0);
    }
}

// The type written: the input's own where kwt7 writes it, WAV otherwise, or the one asked for;
// one input and a folder is a batch of one, as cp does.
TEST_F (BatchCommand, WritesTheInputsTypeOrTheOneAskedFor)
{
    ASSERT_TRUE (writeChord (folder.getChildFile ("a.aiff"), SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 110.0));
    ASSERT_TRUE (writeChord (folder.getChildFile ("b.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 147.0));

    struct Case
    {
        juce::StringArray inputs, options, expected;
    };
    // Each case lists the inputs, the extra options and the file names expected in the folder.
    const Case cases[] = {
        { { "a.aiff", "b.ogg" }, {}, { "a.aiff", "b.wav" } },
        { { "a.aiff", "b.ogg" }, { "--format", "flac" }, { "a.flac", "b.flac" } },
        { { "b.ogg" }, { "--format=aiff" }, { "b.aiff" } },
    };
    int n = 0;
    for (const auto& c : cases)
    {
        // Each case writes into a fresh folder, so its file list holds only its own outputs.
        const auto dir = out (("out" + juce::String (n++)).toRawUTF8());
        juce::StringArray args { "render" };
        for (const auto& input : c.inputs)
            args.add (path (input.toRawUTF8()));
        args.add (dir.getFullPathName());
        args.addArray (c.options);
        const auto run = kwt7 (args);
        ASSERT_EQ (run.exitCode, 0) << args.joinIntoString (" ") << "\n" << run.output;
        juce::StringArray names;
        for (const auto& f : dir.findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());
        names.sort (false);
        EXPECT_EQ (names, c.expected) << args.joinIntoString (" ");
    }
}

// Two inputs of the same name would overwrite each other: the second is refused, by name.
TEST_F (BatchCommand, InputsOfTheSameNameAreNotWrittenOverEachOther)
{
    const auto x = folder.getChildFile ("x"), y = folder.getChildFile ("y");
    x.createDirectory();
    y.createDirectory();
    ASSERT_TRUE (writeChord (x.getChildFile ("a.wav"), floatWav, 110.0));
    ASSERT_TRUE (writeChord (y.getChildFile ("a.wav"), floatWav, 147.0));
    const auto dir = out ("out");

    // Both inputs are named a.wav, from different folders.
    const auto run = kwt7 ({ "render", path ("x/a.wav"), path ("y/a.wav"), dir.getFullPathName() });
    EXPECT_EQ (run.exitCode, 2);
    EXPECT_TRUE (run.output.contains (path ("y/a.wav") + " was not rendered: it would be written to " +
                                      dir.getChildFile ("a.wav").getFullPathName() + ", as " + path ("x/a.wav") +
                                      " is; rename one of them.\n"))
        << run.output;
    // Only the first input's output is written; the second is refused before it can overwrite it.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 1);
}
