/*
 * Turns the words of a kwt7 command line into a ParsedCommand, or into one of kind error whose
 * error is a sentence for the user. parseCommand first splits each --option=value into two words,
 * then picks a parser by the first word: parseRender serves both render and preset save, and
 * parseAnalyse and parseMeasure serve the others. Each parser walks the words once, takes an
 * option's value from the next word, checks it with the shared readers here, and stops at the
 * first bad word. usage writes the help text, listing parameters from the same specs the parsers
 * accept.
 */
#include "CliOptions.h"

#include <greylag/GreylagKernels.h>

#include <cmath>
#include <cstdlib>

namespace kelderwick::cli
{
namespace
{
    // The largest --block; wholeNumberIn enforces it, with 1 as the least.
    constexpr int maxBlockSize = 65536;
    // The rates the limiter runs at; outside them its wet path is silent.
    constexpr int minRate = (int) greylag::kMinDerivedRate;
    constexpr int maxRate = (int) greylag::kMaxDerivedRate;

    // The render options that take no value.
    constexpr const char* bypassFlag = "bypass";
    // The names are stored without their dashes. parseCommand adds -- to them to refuse these
    // flags in the = form.
    constexpr const char* keepLatencyFlag = "keep-latency";
    constexpr const char* jsonFlag = "json";

    constexpr int maxJobs = 256;
    // Loudness targets from barely audible to full scale.
    constexpr double minTargetLufs = -60.0;
    constexpr double maxTargetLufs = 0.0;

    // The types a batch can write, named by their file extensions.
    juce::StringArray batchFormats()
    {
        // The same list both checks --format and supplies the choices named in its error.
        return { "wav", "aiff", "flac" };
    }

    // --quality's value; the error sentence, or empty.
    juce::String readQuality (const juce::String& text, hw::Quality& quality)
    {
        // Only the exact lower-case words pass, so High or HIGH is refused.
        if (text != "standard" && text != "high")
            return "You gave --quality " + text + ", but the quality must be standard or high.";
        quality = text == "high" ? hw::Quality::high : hw::Quality::standard;
        return {};
    }

    ParsedCommand failure (const juce::String& sentence)
    {
        ParsedCommand c;
        c.kind = ParsedCommand::Kind::error;
        c.error = sentence;
        return c;
    }

    // The whole text must be one finite number.
    std::optional<double> numberIn (const juce::String& text)
    {
        // Surrounding blanks are trimmed, then strtod must use every remaining character. So 12,
        // -3.5 and 1e2 pass, while 12dB, empty text, inf and nan are refused.
        const auto s = text.trim().toStdString();
        if (s.empty())
            return std::nullopt;
        char* end = nullptr;
        const double v = std::strtod (s.c_str(), &end);
        if (end != s.c_str() + s.size() || ! std::isfinite (v))
            return std::nullopt;
        return v;
    }

    // A choice is given by its label ("1" to "6"), the others by their value.
    std::optional<float> readValue (const hw::ParamSpec& spec, const juce::String& text)
    {
        if (spec.kind == hw::ParamSpec::choice)
        {
            // The label's position among the choices becomes the value, so the third label reads
            // as 2. A label not in the list is refused.
            const int index = spec.choices.indexOf (text.trim());
            if (index < 0)
                return std::nullopt;
            return (float) index;
        }
        const auto v = numberIn (text);
        // Both ends of the range are allowed. The number is narrowed to float only after it has
        // been checked.
        if (! v || *v < spec.minValue || *v > spec.maxValue)
            return std::nullopt;
        return (float) *v;
    }

    juce::String rangeText (const hw::ParamSpec& spec)
    {
        if (spec.kind == hw::ParamSpec::choice)
            return "one of " + spec.choices.joinIntoString (", ");
        // The numbers use juce::String's float formatting, and the unit is added only when the
        // spec has one.
        auto text = "from " + juce::String (spec.minValue) + " to " + juce::String (spec.maxValue);
        return spec.unit.isEmpty() ? text : text + " " + spec.unit;
    }

    const hw::ParamSpec* findParam (const std::vector<hw::ParamSpec>& params, const juce::String& id)
    {
        // The first parameter with that id wins. The comparison is case-sensitive, so --Threshold
        // does not match threshold.
        for (const auto& p : params)
            if (p.id == id)
                return &p;
        return nullptr;
    }

    // Reads the value after a parameter option into values; the error sentence, or empty.
    juce::String readParameter (const hw::ParamSpec& spec, const juce::String& word, const juce::String& text,
                                std::vector<std::pair<juce::String, float>>& values)
    {
        const auto value = readValue (spec, text);
        if (! value)
            return "You gave " + word + " " + text + ", but " + spec.name.toLowerCase() + " must be " +
                   rangeText (spec) + ".";
        // Entries are appended in command-line order, so a parameter given twice appears twice.
        values.emplace_back (spec.id, *value);
        return {};
    }

    // A whole number from 1 to most, or nothing. Six digits at most: a longer text would overflow
    // getIntValue and could wrap into range.
    std::optional<int> wholeNumberIn (const juce::String& text, int most)
    {
        // getIntValue is used only for texts of at most six digits after leading zeros, so 0000012
        // gives 12 and 1234567 gives 0. The checks below then refuse signs, spaces, empty text and
        // anything outside 1 to most, such as 300 jobs against 256.
        const int n = text.trimCharactersAtStart ("0").length() <= 6 ? text.getIntValue() : 0;
        if (! text.containsOnly ("0123456789") || text.isEmpty() || n < 1 || n > most)
            return std::nullopt;
        return n;
    }

    // Reads -j N or --jobs N; the error sentence, or empty.
    juce::String readJobs (const juce::String& word, const juce::String& text, BatchOptions& batch)
    {
        // The same check serves -j and --jobs in both render and analyse.
        const auto jobs = wholeNumberIn (text, maxJobs);
        if (! jobs)
            return "You gave " + word + " " + text +
                   ", but the number of files at once must be a whole number from 1 to " + juce::String (maxJobs) + ".";
        batch.jobs = *jobs;
        return {};
    }

    // `render IN OUT [options]`, `render IN... DIR [options]`, or `preset save FILE [parameter options]`.
    ParsedCommand parseRender (const juce::StringArray& args, const std::vector<hw::ParamSpec>& params)
    {
        // args[0] is render or preset, and for preset args[1] is save, which the loop's start
        // skips.
        const bool savePreset = args[0] == "preset";
        ParsedCommand c;
        c.kind = savePreset ? ParsedCommand::Kind::savePreset : ParsedCommand::Kind::render;
        juce::StringArray files;

        for (int i = savePreset ? 2 : 1; i < args.size(); ++i)
        {
            const auto& word = args[i];
            // -j is the only single-dash option, so it must be caught before the -- test. Any
            // other word without -- becomes a file name, even -x.
            if (word == "-j" && ! savePreset)
            {
                if (i + 1 >= args.size())
                    return failure ("You gave " + word + " without a value.");
                if (const auto error = readJobs (word, args[++i], c.batch); error.isNotEmpty())
                    return failure (error);
                continue;
            }
            if (! word.startsWith ("--"))
            {
                files.add (word);
                continue;
            }

            const auto name = word.substring (2);
            // These three flags take no value. For preset save they fall through to the parameter
            // lookup and fail as unknown unless a parameter has that id.
            if (name == bypassFlag && ! savePreset)
            {
                c.render.bypass = true;
                continue;
            }
            if (name == keepLatencyFlag && ! savePreset)
            {
                c.render.keepLatency = true;
                continue;
            }
            if (name == jsonFlag && ! savePreset)
            {
                c.json = true;
                continue;
            }

            const auto* spec = findParam (params, name);
            // Render option names are tested before parameters, so a parameter whose id matched
            // one of them could not be set through render. None of these names are options for
            // preset save.
            const bool takesFile = ! savePreset && (name == "state" || name == "preset");
            const bool renderOption = ! savePreset && (takesFile || name == "block" || name == "target-lufs" ||
                                                       name == "format" || name == "jobs" || name == "quality");
            if (spec == nullptr && ! renderOption)
                return failure ("You gave an unknown option, " + word + "; run kwt7 --help to see the options.");
            // An option that takes a value cannot be the last word; that is an error rather than
            // an empty value.
            if (i + 1 >= args.size())
                return failure ("You gave " + word + " without a value.");

            const auto text = args[++i];
            if (takesFile)
            {
                // Relative names are resolved against the working directory at parse time. The
                // file need not exist yet.
                const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (text);
                (name == "state" ? c.render.state : c.render.preset) = file;
                continue;
            }
            if (name == "block")
            {
                const auto size = wholeNumberIn (text, maxBlockSize);
                if (! size)
                    return failure ("You gave --block " + text +
                                    ", but the block size must be a whole number from 1 to " +
                                    juce::String (maxBlockSize) + ".");
                c.render.blockSize = *size;
                continue;
            }
            if (name == "target-lufs")
            {
                // The same number parser as elsewhere, so -14 and -14.0 are both accepted and -61
                // is refused.
                const auto lufs = numberIn (text);
                if (! lufs || *lufs < minTargetLufs || *lufs > maxTargetLufs)
                    return failure ("You gave --target-lufs " + text +
                                    ", but the loudness target must be a number from " + juce::String (minTargetLufs) +
                                    " to " + juce::String (maxTargetLufs) + " LUFS.");
                c.render.targetLufs = *lufs;
                continue;
            }
            if (name == "quality")
            {
                hw::Quality quality {};
                if (const auto error = readQuality (text, quality); error.isNotEmpty())
                    return failure (error);
                c.render.quality = quality;
                continue;
            }
            if (name == "format")
            {
                if (! batchFormats().contains (text))
                    return failure ("You gave --format " + text + ", but the format must be one of " +
                                    batchFormats().joinIntoString (", ") + ".");
                c.batch.format = text;
                continue;
            }
            if (name == "jobs")
            {
                if (const auto error = readJobs (word, text, c.batch); error.isNotEmpty())
                    return failure (error);
                continue;
            }

            // Reached only when spec is not null, because every render option name that has no
            // spec was handled above.
            if (const auto error = readParameter (*spec, word, text, c.render.values); error.isNotEmpty())
                return failure (error);
        }

        const auto here = juce::File::getCurrentWorkingDirectory();
        if (savePreset)
        {
            // preset save takes exactly one non-option word, the file to write, carried in
            // render.output.
            if (files.size() != 1)
                return failure ("You need to give one preset file to save.");
            c.render.output = here.getChildFile (files[0]);
            return c;
        }

        if (files.size() < 2)
            return failure ("You need to give an input file and an output file, in that order.");

        // As cp does: several inputs, or one input and an existing folder, go into that folder.
        const auto last = here.getChildFile (files[files.size() - 1]);
        // render a.wav b.wav out makes a batch of two into out, which must already exist. render
        // a.wav out, where out is a folder, makes a batch of one. render a.wav b.wav is a single
        // render, as is render a.wav out when out does not exist.
        if (files.size() > 2 || last.isDirectory())
        {
            if (! last.isDirectory())
                return failure ("You gave several input files, so the last name, " + files[files.size() - 1] +
                                ", must be an existing folder to render them into.");
            c.kind = ParsedCommand::Kind::renderBatch;
            c.batch.folder = last;
            for (int i = 0; i < files.size() - 1; ++i)
                c.batch.inputs.push_back (here.getChildFile (files[i]));
            return c;
        }

        // --format applies only to batches, so naming it with a single output is refused rather
        // than ignored.
        if (c.batch.format.isNotEmpty())
            return failure ("You gave --format, which sets the type of files rendered into a folder; for one output "
                            "file, the end of its name sets the type.");
        c.render.input = here.getChildFile (files[0]);
        c.render.output = last;
        return c;
    }

    // `analyse FILE... [--json] [-j N]`.
    ParsedCommand parseAnalyse (const juce::StringArray& args)
    {
        ParsedCommand c;
        c.kind = ParsedCommand::Kind::analyse;
        for (int i = 1; i < args.size(); ++i)
        {
            const auto& word = args[i];
            // Only --json, -j and --jobs are options here; --jobs=4 arrives already split into two
            // words.
            if (word == juce::String ("--") + jsonFlag)
            {
                c.json = true;
                continue;
            }
            if (word == "-j" || word == "--jobs")
            {
                if (i + 1 >= args.size())
                    return failure ("You gave " + word + " without a value.");
                if (const auto error = readJobs (word, args[++i], c.batch); error.isNotEmpty())
                    return failure (error);
                continue;
            }
            if (word.startsWith ("--"))
                return failure ("You gave an unknown option, " + word + "; run kwt7 --help to see the options.");
            // A single-dash word other than -j is taken as a file name.
            c.batch.inputs.push_back (juce::File::getCurrentWorkingDirectory().getChildFile (word));
        }
        if (c.batch.inputs.empty())
            return failure ("You need to give one or more sound files to analyse.");
        return c;
    }

    ParsedCommand parseMeasure (const juce::StringArray& args, const std::vector<hw::ParamSpec>& params)
    {
        ParsedCommand c;
        c.kind = ParsedCommand::Kind::measure;
        juce::StringArray kinds;

        for (int i = 1; i < args.size(); ++i)
        {
            const auto& word = args[i];
            // Every non-option word is collected as a thing to measure. The count is checked after
            // the loop, so extra words get their own message.
            if (! word.startsWith ("--"))
            {
                kinds.add (word);
                continue;
            }

            const auto name = word.substring (2);
            const auto* spec = findParam (params, name);
            // As in render, spec can be null here only for these four measure options, and each is
            // handled before readParameter.
            if (spec == nullptr && name != "rate" && name != "csv" && name != "png" && name != "quality")
                return failure ("You gave an unknown option, " + word + "; run kwt7 --help to see the options.");
            if (i + 1 >= args.size())
                return failure ("You gave " + word + " without a value.");

            const auto text = args[++i];
            if (name == "quality")
            {
                if (const auto error = readQuality (text, c.measure.quality); error.isNotEmpty())
                    return failure (error);
                continue;
            }
            if (name == "rate")
            {
                const auto rate = numberIn (text);
                // The bounds apply to the unrounded number, so a fractional rate such as 44100.5
                // is accepted.
                if (! rate || *rate < minRate || *rate > maxRate)
                    return failure ("You gave --rate " + text + ", but the sample rate must be a number from " +
                                    juce::String (minRate) + " to " + juce::String (maxRate) + " Hz.");
                c.measure.sampleRate = *rate;
                continue;
            }
            if (name == "csv" || name == "png")
            {
                const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (text);
                // The extension must match the option, so --csv out.png is refused, and this is
                // caught before any measurement runs.
                if (! file.hasFileExtension (name))
                    return failure ("You gave --" + name + " " + text + ", but that file's name must end in ." + name +
                                    ".");
                (name == "csv" ? c.measure.csv : c.measure.png) = file;
                continue;
            }

            if (const auto error = readParameter (*spec, word, text, c.measure.values); error.isNotEmpty())
                return failure (error);
        }

        if (kinds.isEmpty())
            return failure ("You need to say what to measure: transfer, response or harmonics.");
        if (kinds.size() > 1)
            return failure ("You gave more than one thing to measure (" + kinds.joinIntoString (", ") +
                            "); give one of transfer, response or harmonics.");

        // Names are compared exactly, so Transfer is an unknown kind.
        if (kinds[0] == "transfer")
            c.measure.kind = MeasureOptions::Kind::transfer;
        else if (kinds[0] == "response")
            c.measure.kind = MeasureOptions::Kind::response;
        else if (kinds[0] == "harmonics")
            c.measure.kind = MeasureOptions::Kind::harmonics;
        else
            return failure ("You asked to measure " + kinds[0] +
                            ", but kwt7 measures transfer, response or harmonics.");
        return c;
    }
} // namespace

juce::String usage (const std::vector<hw::ParamSpec>& params)
{
    juce::String text;
    // GNU's form, from which help2man writes the man page's synopsis.
    text << "Usage: kwt7 render IN OUT [options]\n"
         << "  or:  kwt7 render IN... DIR [options]\n"
         << "  or:  kwt7 analyse FILE... [--json] [-j N]\n"
         << "  or:  kwt7 measure transfer|response|harmonics [options]\n"
         << "  or:  kwt7 preset save FILE [settings]\n"
         << "  or:  kwt7 --version\n"
         << "\n"
         << "render renders IN (WAV, AIFF, FLAC, Ogg Vorbis or MP3, mono or stereo) through the limiter\n"
         << "into OUT (.wav: 32-bit float, .aif or .aiff: 24-bit, .flac: 24-bit), lined up with the input,\n"
         << "and prints the loudness, true peak and sample peak of both and the gain reduction. Given\n"
         << "several inputs, or one input and an existing folder, it renders each into DIR under its own name.\n"
         << "\n"
         << "analyse prints the integrated loudness, loudness range, true peak and sample peak of files.\n"
         << "\n"
         << "measure measures the limiter off-line and prints the result as a table:\n"
         << "  transfer   output level against input level of a 1 kHz sine, -60 to 0 dBFS RMS\n"
         << "  response   the frequency response from 20 Hz to 20 kHz, from an impulse\n"
         << "  harmonics  the harmonics and THD of a 1 kHz sine at -6 dBFS peak\n"
         << "\n"
         << "settings, values in the parameter's own units (--threshold 7 or --threshold=7):\n";
    // Parameter lines come from the specs, so the help lists exactly the ids the parsers accept.
    // Each id is padded to 14 characters so the ranges line up.
    for (const auto& p : params)
        text << "  --" << p.id.paddedRight (' ', 14) << rangeText (p) << "  (" << p.name << ")\n";
    // The figures in parentheses are printed text only. The block and rate bounds come from the
    // same constants the parsers check against.
    text << "\n"
         << "render options:\n"
         << "  --state FILE    start from a saved plug-in state\n"
         << "  --preset FILE   load a preset file (after --state; settings given here win)\n"
         << "  --bypass        render with the limiter bypassed\n"
         << "  --block N       host block size, 1 to " << maxBlockSize << " (512)\n"
         << "  --keep-latency  keep the processing delay (64 samples, more in high quality) instead of removing it\n"
         << "  --quality Q     standard or high (oversampled tube stage; default: the state's setting for\n"
         << "                  renders, else standard)\n"
         << "  --target-lufs L move Output so the written file's integrated loudness is L LUFS\n"
         << "  --format TYPE   into a folder: wav, aiff or flac (the input's own where it can be written, else wav)\n"
         << "  -j, --jobs N    files rendered or analysed at once (one per core)\n"
         << "  --json          print the summary as JSON instead of a table (also for analyse)\n"
         << "\n"
         << "measure options:\n"
         << "  --rate HZ       sample rate, " << minRate << " to " << maxRate << " Hz (48000)\n"
         << "  --quality Q     standard or high (standard)\n"
         << "  --csv FILE.csv  also write the numbers as CSV\n"
         << "  --png FILE.png  also draw them as a labelled plot\n";
    return text;
}

ParsedCommand parseCommand (const juce::StringArray& words, const std::vector<hw::ParamSpec>& params)
{
    // As in GNU tools, "--option=value" is the same as "--option value".
    juce::StringArray args;
    for (const auto& word : words)
    {
        if (! word.startsWith ("--") || ! word.containsChar ('='))
        {
            args.add (word);
            continue;
        }
        // The value starts after the first =, so --csv=a=b.csv names the file a=b.csv. Words
        // without a leading -- keep any = as it is, so -j=4 stays one word.
        const auto option = word.upToFirstOccurrenceOf ("=", false, false);
        const auto value = word.fromFirstOccurrenceOf ("=", false, false);
        // The flag test comes before the empty-value test, so --json= reports that --json takes no
        // value.
        if (option == juce::String ("--") + bypassFlag || option == juce::String ("--") + keepLatencyFlag ||
            option == juce::String ("--") + jsonFlag)
            return failure ("You gave " + word + ", but " + option + " takes no value.");
        if (value.isEmpty())
            return failure ("You gave " + option + " without a value.");
        args.add (option);
        args.add (value);
    }

    // An empty command line is an error, not a request for help.
    if (args.isEmpty())
        return failure ("You need to give a command; run kwt7 --help to see how to use it.");

    // Help and version are recognised only as the first word. Later in a render, analyse or
    // measure command, --help is refused as an unknown option.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help")
    {
        ParsedCommand c;
        c.kind = ParsedCommand::Kind::help;
        return c;
    }

    if (args[0] == "--version")
    {
        ParsedCommand c;
        c.kind = ParsedCommand::Kind::version;
        return c;
    }

    if (args[0] == "render")
        return parseRender (args, params);
    if (args[0] == "measure")
        return parseMeasure (args, params);
    if (args[0] == "analyse")
        return parseAnalyse (args);
    // juce::StringArray returns an empty string past its end, so a lone preset reaches the
    // unknown-command sentence.
    if (args[0] == "preset" && args[1] == "save")
        return parseRender (args, params);
    return failure ("You gave an unknown command, " + args[0] + "; run kwt7 --help to see the commands.");
}

} // namespace kelderwick::cli
