// Loudness as kwt7 reports it, against reference signals of BS.1770 and EBU Tech 3341, and the
// loudness target, all read through the program's own JSON.

#include "CliProgram.h"

#include <cmath>
#include <numbers>

using namespace kwt7test;

namespace
{
// All reference signals and sample indices are at 48 kHz.
constexpr int rate = 48000;

// Converts dBFS to a linear amplitude, 10^(dbfs/20), e.g. −20 → 0.1 and −23 → about 0.0708, then
// samples the sine at that level.
float sine (juce::int64 i, double hz, double dbfs, double phase = 0.0)
{
    return (float) (std::pow (10.0, dbfs / 20.0) * std::sin (2.0 * std::numbers::pi * hz * (double) i / rate + phase));
}

bool isNull (const juce::var& v)
{
    // A JSON null comes back from juce::JSON::parse as a void var, which is how an absent figure
    // shows.
    return v.isVoid();
}

// Adds loop(), which runs the KWT7_DEMO_LOOP tool to write a loop of the given length into
// loop.wav and waits up to 60 s; the file is returned even if the tool did not start, so a failure
// shows up later as a refused input.
struct LoudnessCommand : CliTest
{
    juce::File loop (double seconds)
    {
        const auto file = folder.getChildFile ("loop.wav");
        juce::ChildProcess tool;
        if (tool.start (juce::StringArray { KWT7_DEMO_LOOP, file.getFullPathName(), juce::String (seconds) }))
            tool.waitForProcessToFinish (60000);
        return file;
    }
};
} // namespace

TEST_F (LoudnessCommand, ReferenceSignalsReadAsTheStandardSays)
{
    struct Case
    {
        const char* name;
        int channels;
        double seconds;
        std::function<float (juce::int64, int)> sample;
        // std::nullopt means the figure must be null; notChecked (NaN) skips it; a number is the
        // expected reading.
        std::optional<double> lufs, truePeakDbtp, samplePeakDbfs; // empty: null in the JSON; NaN: not checked
        bool hasRange;
    };
    // Twenty seconds of −20 dBFS sine, then silence up to the case's 40 s.
    const auto sineThenSilence = [] (juce::int64 i, int) { return i < 20 * rate ? sine (i, 1000.0, -20.0) : 0.0f; };
    // fs/4 at 45 degrees: every sample lands at 0.707 of the crest, so the peaks between samples
    // are 3 dB above the loudest sample.
    const double notChecked = std::nan ("");
    // Amplitude √2 with a π/4 phase at a quarter of the rate: each sample is √2·sin(π/4 + kπ/2) =
    // ±1, so the sample peak is 0 dBFS while the crest between samples reaches √2, +3.01 dBTP.
    const auto quarterRate = [] (juce::int64 i, int)
    { return (float) (std::sqrt (2.0) * std::sin (std::numbers::pi / 2.0 * (double) i + std::numbers::pi / 4.0)); };

    // A −23 dBFS sine on both channels reads −23 LUFS; on one channel at −20 dBFS it reads −20 −
    // 3.01; 0.2 s is too short for an integrated figure but still has peaks; silence has none of
    // them.
    const Case cases[] = {
        { "sine-23.wav", 2, 5.0, [] (juce::int64 i, int) { return sine (i, 1000.0, -23.0); }, -23.0, -23.0, -23.0,
          true },
        { "sine-20.wav", 1, 20.0, [] (juce::int64 i, int) { return sine (i, 1000.0, -20.0); }, -20.0 - 3.01, -20.0,
          -20.0, true },
        { "sine-20-then-silence.wav", 1, 40.0, sineThenSilence, -20.0 - 3.01, -20.0, -20.0, true },
        { "right-only.wav", 2, 2.0, [] (juce::int64 i, int ch) { return ch == 1 ? sine (i, 1000.0, -20.0) : 0.0f; },
          -20.0 - 3.01, -20.0, -20.0, false },
        { "quarter-rate.wav", 2, 2.0, quarterRate, notChecked, 3.01, 0.0, false },
        { "silence.wav", 2, 2.0, [] (juce::int64, int) { return 0.0f; }, std::nullopt, std::nullopt, std::nullopt,
          false },
        { "short.wav", 2, 0.2, [] (juce::int64 i, int) { return sine (i, 1000.0, -20.0); }, std::nullopt, -20.0, -20.0,
          false },
    };

    // All files go to one analyse run; readings come back in argument order and are matched by
    // index.
    juce::StringArray args { "analyse", "--json" };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (writeSound (file, floatWav, c.channels, (juce::int64) (c.seconds * rate), c.sample));
        args.add (file.getFullPathName());
    }
    const auto readings = kwt7Json (args);
    ASSERT_TRUE (readings.isArray());
    // One reading per file, none merged or skipped.
    ASSERT_EQ (readings.size(), (int) std::size (cases));

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto& c = cases[i];
        const auto& r = readings[i];
        SCOPED_TRACE (c.name);
        EXPECT_EQ (r["file"].toString(), folder.getChildFile (c.name).getFullPathName());
        // Tolerances: 0.1 LU for loudness, 0.2 dB for true peak, 0.01 dB for sample peak.
        const auto expectFigure = [] (const juce::var& v, std::optional<double> expected, double tolerance)
        {
            if (expected && std::isnan (*expected))
                return;
            if (expected)
                EXPECT_NEAR ((double) v, *expected, tolerance);
            else
                EXPECT_TRUE (isNull (v)) << juce::JSON::toString (v);
        };
        expectFigure (r["integratedLufs"], c.lufs, 0.1);
        expectFigure (r["truePeakDbtp"], c.truePeakDbtp, 0.2);
        expectFigure (r["samplePeakDbfs"], c.samplePeakDbfs, 0.01);
        // Only the cases marked hasRange may carry a loudness range; for the rest it must be null.
        EXPECT_EQ (isNull (r["loudnessRangeLu"]), ! c.hasRange);
    }
    // Gating leaves the silence out: the same integrated loudness as the sine alone.
    EXPECT_NEAR ((double) readings[1]["integratedLufs"], (double) readings[2]["integratedLufs"], 0.1);

    // A person reads "-inf" for silence and "n/a" for what a short file does not have.
    const auto table = kwt7 ({ "analyse", path ("silence.wav"), path ("short.wav") });
    EXPECT_EQ (table.exitCode, 0);
    // The table prints −inf for silent figures and n/a where no range exists, in fixed-width
    // columns.
    EXPECT_TRUE (table.output.contains ("silence.wav      -inf LUFS          n/a    -inf dBTP    -inf dBFS\n"))
        << table.output;
    EXPECT_TRUE (table.output.contains ("short.wav              n/a          n/a  -20.00 dBTP  -20.00 dBFS\n"))
        << table.output;
}

TEST_F (LoudnessCommand, RenderSummaryGivesLoudnessInAndOutAndTheGainReduction)
{
    ASSERT_TRUE (writeSound (folder.getChildFile ("sine.wav"), floatWav, 2, 4 * rate,
                             [] (juce::int64 i, int) { return sine (i, 1000.0, -23.0); }));

    // A 4 s stereo −23 dBFS sine, bypassed: both sides read −23 LUFS, a range of 0 and −23 for
    // both peaks.
    const auto bypassed = kwt7Json ({ "render", path ("sine.wav"), path ("out.wav"), "--bypass", "--json" });
    for (const auto* side : { "input", "output" })
    {
        SCOPED_TRACE (side);
        EXPECT_NEAR ((double) bypassed[side]["integratedLufs"], -23.0, 0.1);
        EXPECT_NEAR ((double) bypassed[side]["loudnessRangeLu"], 0.0, 0.1);
        EXPECT_NEAR ((double) bypassed[side]["samplePeakDbfs"], -23.0, 0.01);
        EXPECT_NEAR ((double) bypassed[side]["truePeakDbtp"], -23.0, 0.1);
    }
    // Bypass must report exactly zero reduction and an Output setting of 0 dB.
    EXPECT_EQ ((double) bypassed["gainReduction"]["deepestDb"], 0.0);
    EXPECT_EQ ((double) bypassed["gainReduction"]["averageDb"], 0.0);
    EXPECT_EQ ((double) bypassed["outputParameterDb"], 0.0);

    // Limited hard, the gain reduction is deep and steady on a steady sine; Output shows as set.
    const auto limited = kwt7Json ({ "render", path ("sine.wav"), path ("out.wav"), "--inputGain", "12", "--threshold",
                                     "10", "--output", "-3", "--json" });
    const auto& gr = limited["gainReduction"];
    EXPECT_LT ((double) gr["deepestDb"], -3.0);
    // Both figures are negative and deepest is the largest reduction, so it is at most the
    // average; on a steady tone they stay within 3 dB.
    EXPECT_LE ((double) gr["deepestDb"], (double) gr["averageDb"]);
    EXPECT_NEAR ((double) gr["averageDb"], (double) gr["deepestDb"], 3.0);
    // outputParameterDb echoes --output −3 as set.
    EXPECT_EQ ((double) limited["outputParameterDb"], -3.0);

    const auto table = kwt7 ({ "render", path ("sine.wav"), path ("out.wav"), "--bypass" });
    ASSERT_EQ (table.exitCode, 0) << table.output;
    // The table shows input and output columns, the gain reduction line, and the Output setting.
    for (const auto* line :
         { "                        input       output\n", "loudness           -23.0 LUFS   -23.0 LUFS\n",
           "sample peak       -23.00 dBFS  -23.00 dBFS\n", "gain reduction  0.00 dB deepest, 0.00 dB on average\n",
           "output          0.0 dB\n" })
        EXPECT_TRUE (table.output.contains (line)) << line << table.output;
}

// The loop rendered to a loudness target measures the target afterwards, at full mix (Output
// moves the loudness one for one) and with dry signal blended in (it does not).
TEST_F (LoudnessCommand, TargetLufsIsMetWithinATenthOfALoudnessUnit)
{
    const auto input = loop (4.0);
    const std::pair<const char*, juce::StringArray> cases[] = {
        { "full.wav", { "--threshold", "6" } },
        { "blend.wav", { "--threshold", "8", "--mix", "50" } },
    };
    for (const auto& [name, settings] : cases)
    {
        SCOPED_TRACE (name);
        // Each case adds its own settings after the shared target of −14 LUFS.
        juce::StringArray args { "render", input.getFullPathName(), path (name), "--target-lufs", "-14", "--json" };
        args.addArray (settings);
        const auto summary = kwt7Json (args);
        // The summary's own measurement and a separate analyse run of the written file must both
        // read −14 within 0.1 LU.
        EXPECT_NEAR ((double) summary["output"]["integratedLufs"], -14.0, 0.1);
        // A non-zero Output setting shows the target was reached by moving Output.
        EXPECT_NE ((double) summary["outputParameterDb"], 0.0);

        const auto measured = kwt7Json ({ "analyse", path (name), "--json" });
        EXPECT_NEAR ((double) measured[0]["integratedLufs"], -14.0, 0.1);
    }
}

TEST_F (LoudnessCommand, TargetOutOfReachWritesNothingAndATruePeakOverIsWrittenWithAWarning)
{
    const auto input = loop (4.0).getFullPathName();
    ASSERT_TRUE (
        writeSound (folder.getChildFile ("silence.wav"), floatWav, 2, rate, [] (juce::int64, int) { return 0.0f; }));

    // −60 LUFS is out of reach of Output's −20 to +20 dB span, so the run is refused with status
    // 2.
    const auto tooQuiet = kwt7 ({ "render", input, path ("quiet.wav"), "--target-lufs", "-60" });
    EXPECT_EQ (tooQuiet.exitCode, 2);
    EXPECT_TRUE (tooQuiet.output.startsWith ("You asked for -60.0 LUFS, but the nearest the Output setting (-20.0 dB "
                                             "to +20.0 dB) reaches is "))
        << tooQuiet.output;
    EXPECT_TRUE (tooQuiet.output.trim().endsWith ("; nothing was written.")) << tooQuiet.output;

    // A silent input has no loudness, so no Output setting can reach the target.
    const auto silent = kwt7 ({ "render", path ("silence.wav"), path ("quiet.wav"), "--target-lufs", "-14" });
    EXPECT_EQ (silent.exitCode, 2);
    EXPECT_EQ (silent.output.trim(), "You asked for -14.0 LUFS, but the render has no loudness to measure (it is "
                                     "silent or shorter than 0.4 s), so no Output setting reaches it; nothing was "
                                     "written.");
    EXPECT_FALSE (folder.getChildFile ("quiet.wav").exists());
    // Only loop.wav and silence.wav remain after both refusals.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 2); // no temporary file left

    // So loud that Output pushes the peaks past full scale: still written, with a warning.
    const auto loud = kwt7 ({ "render", input, path ("loud.wav"), "--target-lufs", "-4" });
    EXPECT_EQ (loud.exitCode, 0) << loud.output;
    EXPECT_TRUE (loud.output.contains ("The render meets -4.0 LUFS, but its true peak is +")) << loud.output;
    EXPECT_TRUE (loud.output.contains (" dBTP, above 0 dBTP; lower the target or limit harder before delivering it."));
    EXPECT_TRUE (folder.getChildFile ("loud.wav").existsAsFile());
}

TEST_F (LoudnessCommand, AnalyseNamesAFileItCannotReadAndMeasuresTheOthers)
{
    ASSERT_TRUE (writeSound (folder.getChildFile ("sine.wav"), floatWav, 2, rate,
                             [] (juce::int64 i, int) { return sine (i, 1000.0, -23.0); }));
    folder.getChildFile ("notes.wav").replaceWithText ("not audio");
    // The analyse error is the file's path, " could not be measured: ", and the render's
    // unreadable-input sentence begun in lower case.
    const auto sentence = path ("notes.wav") + " could not be measured: you gave an input file, notes.wav, that is "
                                               "not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file this renderer can read.";

    const auto run = kwt7 ({ "analyse", path ("notes.wav"), path ("sine.wav") });
    // Status 2 because one file failed, yet the readable file is still measured and listed.
    EXPECT_EQ (run.exitCode, 2);
    EXPECT_TRUE (run.output.contains (sentence + "\n")) << run.output;
    EXPECT_TRUE (run.output.contains ("notes.wav         failed\n")) << run.output;
    EXPECT_TRUE (run.output.contains ("sine.wav      -23.0 LUFS")) << run.output;

    const auto list = kwt7Json ({ "analyse", "--json", path ("notes.wav"), path ("sine.wav") });
    ASSERT_EQ (list.size(), 2);
    EXPECT_EQ (list[0]["error"].toString(), sentence);
    // The failed entry carries only its error, no figures, and the measured entry has no error
    // field.
    EXPECT_FALSE (list[0].hasProperty ("integratedLufs"));
    EXPECT_FALSE (list[1].hasProperty ("error"));
    EXPECT_NEAR ((double) list[1]["integratedLufs"], -23.0, 0.1);
}
