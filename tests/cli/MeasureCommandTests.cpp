/*
 * Checks the measure command from its words to its files: how a command line becomes a
 * cli::MeasureOptions, the one-sentence refusals, the threshold and ratio read from a transfer
 * curve, and the CSV and PNG that cli::measure writes. Every parse goes through cli::parseCommand
 * with the parameters of the unit from tamberlo::makeUnit(), and csvLines reads a written CSV
 * back. The writing test measures each kind into a fresh temporary folder, then compares the
 * transfer CSV with a direct TransferProbe run, and deletes the folder at the end.
 */
#include <client/cli/CliMeasure.h>
#include <client/hw/displays/HwTransferReading.h>
#include <units/tamberlo/TamberloUnit.h>

#include <gtest/gtest.h>

using namespace kelderwick;

namespace
{
cli::ParsedCommand parse (const juce::String& line)
{
    // The line is split on single spaces with no quote characters, so a value cannot contain a
    // space. The unit's params are passed so that option names such as --threshold can be checked
    // against the unit's parameters.
    return cli::parseCommand (juce::StringArray::fromTokens (line, " ", ""), tamberlo::makeUnit().params);
}

juce::StringArray csvLines (const juce::File& file)
{
    juce::StringArray lines;
    // trimEnd drops the trailing newline, so addLines does not add an empty last line, and the
    // line count is the header plus the data rows.
    lines.addLines (file.loadFileAsString().trimEnd());
    return lines;
}
} // namespace

TEST (MeasureCommand, ReadsWhatToMeasureAndItsOptions)
{
    // --timeConstant 3 is expected to be stored as 2.0, while --threshold 7.5 is stored as given.
    // Only those two appear in values, in the order they were given, because --rate, --csv and
    // --png fill their own fields.
    const auto c = parse ("measure response --threshold 7.5 --rate 96000 --timeConstant 3 --csv r.csv --png r.png");
    ASSERT_EQ (c.kind, cli::ParsedCommand::Kind::measure) << c.error;
    EXPECT_EQ (c.measure.kind, cli::MeasureOptions::Kind::response);
    EXPECT_EQ (c.measure.sampleRate, 96000.0);
    const std::vector<std::pair<juce::String, float>> values { { "threshold", 7.5f }, { "timeConstant", 2.0f } };
    EXPECT_EQ (c.measure.values, values);
    // A relative --csv name is resolved against the current working directory.
    EXPECT_EQ (c.measure.csv, juce::File::getCurrentWorkingDirectory().getChildFile ("r.csv"));
    EXPECT_EQ (c.measure.png.getFileName(), "r.png");

    // With no options the rate defaults to 48000 and both output files stay empty (juce::File()),
    // which means nothing is written.
    const auto plain = parse ("measure harmonics");
    EXPECT_EQ (plain.measure.kind, cli::MeasureOptions::Kind::harmonics);
    EXPECT_EQ (plain.measure.sampleRate, 48000.0);
    EXPECT_EQ (plain.measure.csv, juce::File());
    EXPECT_EQ (plain.measure.png, juce::File());
}

TEST (MeasureCommand, RefusesWhatItCannotMeasureInOneSentence)
{
    // Each bad line must give exactly this sentence. --rate inf is refused with the same range
    // sentence as the out-of-range rates 8000 and 768000.
    const std::pair<const char*, const char*> cases[] = {
        { "measure", "You need to say what to measure: transfer, response or harmonics." },
        { "measure loudness", "You asked to measure loudness, but kwt7 measures transfer, response or harmonics." },
        { "measure transfer response", "You gave more than one thing to measure (transfer, response); give one of "
                                       "transfer, response or harmonics." },
        { "measure transfer --rate 8000", "You gave --rate 8000, but the sample rate must be a number from 22050 to "
                                          "384000 Hz." },
        { "measure transfer --rate 768000", "You gave --rate 768000, but the sample rate must be a number from 22050 "
                                            "to 384000 Hz." },
        { "measure transfer --rate inf", "You gave --rate inf, but the sample rate must be a number from 22050 to "
                                         "384000 Hz." },
        { "measure transfer --png plot.jpg", "You gave --png plot.jpg, but that file's name must end in .png." },
        { "measure transfer --csv", "You gave --csv without a value." },
        { "measure transfer --bypass", "You gave an unknown option, --bypass; run kwt7 --help to see the options." },
        { "measure transfer --threshold 11", "You gave --threshold 11, but threshold must be from 0 to 10." },
    };
    for (const auto& [line, sentence] : cases)
    {
        const auto c = parse (line);
        EXPECT_EQ (c.kind, cli::ParsedCommand::Kind::error) << line;
        EXPECT_EQ (c.error, sentence) << line;
    }
}

TEST (MeasureCommand, ReadsThresholdAndRatioFromTheCurve)
{
    struct Case
    {
        float topSlope; // output dB per input dB above -30 dBFS
        std::optional<float> threshold;
        const char* ratio;
    };
    const Case cases[] = {
        { 1.0f, std::nullopt, "" },         // unity
        { 0.0f, -30.0f, "\xe2\x88\x9e:1" }, // flat
        { 0.25f, -30.0f, "4.0:1" },
        { 1.0f / 12.4f, -30.0f, "12:1" }, // whole numbers from 10:1
        { 0.95f, -12.0f, "" },            // below 1.1:1
    };
    for (const auto& c : cases)
    {
        hw::Curve curve;
        // 21 points, from -60 to 0 dBFS in 3 dB steps, so -30 is point 10 and lies on both
        // segments.
        for (int i = 0; i <= 20; ++i)
        {
            const float in = -60.0f + 3.0f * (float) i;
            curve.emplace_back (in, in <= -30.0f ? in : -30.0f + c.topSlope * (in + 30.0f));
        }
        EXPECT_EQ (hw::measuredThresholdDb (curve), c.threshold) << c.topSlope;
        EXPECT_EQ (hw::measuredRatio (curve), juce::String (juce::CharPointer_UTF8 (c.ratio))) << c.topSlope;
    }
    // Two points are not enough to read a threshold from.
    EXPECT_EQ (hw::measuredThresholdDb ({ { -60.0f, -60.0f }, { 0.0f, -40.0f } }), std::nullopt);
    // A curve that is flat at -3 dBFS on its last three points gives no ratio string.
    EXPECT_EQ (hw::measuredRatio ({ { -3.0f, -3.0f }, { -1.0f, -3.0f }, { 0.0f, -3.0f } }), "");
}

TEST (MeasureCommand, WritesTheProbesNumbersAndAPlot)
{
    const auto unit = tamberlo::makeUnit();
    const auto dir =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kwt7-measure", "");
    ASSERT_TRUE (dir.createDirectory());

    struct Case
    {
        cli::MeasureOptions::Kind kind;
        const char* name;
        int rows;
    };
    // The row counts are the data rows each kind writes: 21 transfer points, 241 response points
    // and 10 harmonics.
    const Case cases[] = { { cli::MeasureOptions::Kind::transfer, "transfer", 21 },
                           { cli::MeasureOptions::Kind::response, "response", 241 },
                           { cli::MeasureOptions::Kind::harmonics, "harmonics", 10 } };
    for (const auto& c : cases)
    {
        cli::MeasureOptions options;
        options.kind = c.kind;
        options.values = { { "threshold", 10.0f }, { "timeConstant", 2.0f } };
        options.csv = dir.getChildFile (juce::String (c.name) + ".csv");
        options.png = dir.getChildFile (juce::String (c.name) + ".png");

        const auto outcome = cli::measure (unit, options);
        ASSERT_TRUE (outcome.ok) << outcome.error;
        // The time constant set as 2.0 is expected to show as 3 in the printed table, the same
        // offset the parser applies.
        EXPECT_TRUE (outcome.table.contains ("Threshold 10.0, Time Constant 3")) << outcome.table;
        // The +1 is the CSV header line.
        EXPECT_EQ (csvLines (options.csv).size(), c.rows + 1) << c.name;
        const auto image = juce::ImageFileFormat::loadFrom (options.png);
        EXPECT_GT (image.getWidth(), 600) << c.name;
    }

    // The settings reach the probe as the host normalises them.
    const auto curve =
        hw::TransferProbe::measure (unit, { 78.0f / 96.0f, 1.0f, 0.4f, 1.0f, 0.5f, 0.0f, 0.5f }, 48000.0, {});
    // The CSV's output column must match, within 0.001 dB, a probe run on the host-normalised
    // settings. Only the second cell of each row is compared, and lines[0] is the header.
    const auto lines = csvLines (dir.getChildFile ("transfer.csv"));
    EXPECT_EQ (lines[0], "input_dbfs,output_dbfs");
    for (size_t i = 0; i < curve.size(); ++i)
    {
        juce::StringArray cells;
        cells.addTokens (lines[(int) i + 1], ",", "");
        EXPECT_NEAR (cells[1].getFloatValue(), curve[i].second, 0.001f) << i;
    }
    dir.deleteRecursively();
}

// Only png is set, to a path under a folder that does not exist. The run must end with this
// sentence and ok false.
TEST (MeasureCommand, AnUnwritableFolderStopsItBeforeMeasuring)
{
    cli::MeasureOptions options;
    options.png = juce::File ("/nonexistent-folder/plot.png");
    const auto outcome = cli::measure (tamberlo::makeUnit(), options);
    EXPECT_FALSE (outcome.ok);
    EXPECT_EQ (outcome.error, "You cannot write to the folder /nonexistent-folder.");
}
