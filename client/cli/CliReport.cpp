/*
 * Turns render and analysis results into what kwt7 prints: fixed-width tables for people and
 * one-line JSON for scripts. The table side builds text from figure, line and row, and for several
 * files table sizes the name column to the longest name. The JSON side first builds a tree of
 * juce::var around DynamicObjects through object, putSummary and putReading, with each number
 * rounded to hundredths by number. writeJson then writes that tree out, keeping property order and
 * spelling doubles short. Both sides read the same RenderSummary and LoudnessReading fields.
 */
#include "CliReport.h"

#include <cmath>

namespace kelderwick::cli
{
namespace
{
    // The column where single-file values start. paddedRight only pads, so a longer label is not
    // cut and pushes its value right; "loudness range" at 14 characters still fits.
    constexpr int labelWidth = 16;
    // Each cell is right-aligned in 13 characters. "-23.0 LUFS" is 10 characters, so it gets 3
    // leading spaces. A wider cell shifts the cells after it.
    constexpr int columnWidth = 13;

    // An absent figure reads "n/a", and an infinite one (silence) reads "-inf LUFS" or "inf LUFS".
    // Anything else is fixed to the given decimals, so -8.119 with 1 decimal and "LUFS" gives
    // "-8.1 LUFS".
    juce::String figure (std::optional<double> value, int decimals, const char* unit)
    {
        if (! value)
            return "n/a";
        if (std::isinf (*value))
            return juce::String (*value < 0.0 ? "-inf " : "inf ") + unit;
        return juce::String (*value, decimals) + " " + unit;
    }

    juce::String line (const juce::String& label, const juce::String& text)
    {
        return label.paddedRight (' ', labelWidth) + text + "\n";
    }

    // Cells are left-padded, so each line ends in content. trimEnd only removes trailing spaces
    // when the last cell is blank.
    juce::String row (const juce::String& label, const juce::StringArray& cells, int width = labelWidth)
    {
        auto text = label.paddedRight (' ', width);
        for (const auto& cell : cells)
            text << cell.paddedLeft (' ', columnWidth);
        return text.trimEnd() + "\n";
    }

    // One row per file under a header, the names as wide as the longest.
    juce::String table (const juce::StringArray& header, const std::vector<juce::StringArray>& rows)
    {
        // The name column starts at the header's first cell ("file", 4) and grows to the longest
        // file name. The +2 leaves a two-space gap: with names "a.wav" and "long-name.wav" (13),
        // the width is 15.
        int nameWidth = header[0].length();
        for (const auto& r : rows)
            nameWidth = juce::jmax (nameWidth, r[0].length());
        // Drops the name so row right-aligns only the figures. A failed file's row has the single
        // cell "failed", which lands under the first figure column.
        const auto cellsOf = [] (const juce::StringArray& r)
        {
            juce::StringArray cells (r);
            cells.remove (0);
            return cells;
        };
        auto text = row (header[0], cellsOf (header), nameWidth + 2);
        for (const auto& r : rows)
            text << row (r[0], cellsOf (r), nameWidth + 2);
        return text;
    }

    // Hundredths are finer than any meter shows; nulls stand for figures that do not exist.
    juce::var number (std::optional<double> value)
    {
        // Absent, infinite and NaN values all become an empty var, which writeJson prints as null.
        // Float fields such as the gain reductions are widened to double on the way in.
        if (! value || ! std::isfinite (*value))
            return {};
        // Rounds to hundredths: -8.119 becomes -811.9, rounds to -812, and ends as -8.12. Adding
        // 0.0 turns a -0.0, for example from -0.001, into 0.0.
        return std::round (*value * 100.0) / 100.0 + 0.0; // no minus zero
    }

    // The keys are set in this order, and writeJson keeps that order.
    void putReading (juce::DynamicObject& into, const LoudnessReading& r)
    {
        into.setProperty ("integratedLufs", number (r.integratedLufs));
        into.setProperty ("loudnessRangeLu", number (r.loudnessRangeLu));
        into.setProperty ("truePeakDbtp", number (r.truePeakDbtp));
        into.setProperty ("samplePeakDbfs", number (r.samplePeakDbfs));
    }

    // Creates a DynamicObject, lets fill set its properties and returns it as a var. The var holds
    // its own reference, so the object outlives the local Ptr.
    juce::var object (const std::function<void (juce::DynamicObject&)>& fill)
    {
        const juce::DynamicObject::Ptr o (new juce::DynamicObject());
        fill (*o);
        return o.get();
    }

    // The JSON carries the loudness readings, gain reduction, Output and quality. Length, rate,
    // pass count and speed appear only in the table.
    void putSummary (juce::DynamicObject& into, const RenderSummary& s)
    {
        into.setProperty ("input", object ([&] (auto& o) { putReading (o, s.input); }));
        into.setProperty ("output", object ([&] (auto& o) { putReading (o, s.output); }));
        into.setProperty ("gainReduction", object (
                                               [&] (auto& o)
                                               {
                                                   o.setProperty ("deepestDb", number (s.deepestGainReductionDb));
                                                   o.setProperty ("averageDb", number (s.averageGainReductionDb));
                                               }));
        into.setProperty ("outputParameterDb", number (s.outputParameterDb));
        // Any quality other than high is written as "standard".
        into.setProperty ("quality", s.quality == hw::Quality::high ? "high" : "standard");
    }

    // JSON on one line, numbers as short as their hundredths: JUCE's own writer spells some of
    // them to seventeen digits (-8.119999999999999).
    void writeJson (juce::String& out, const juce::var& value)
    {
        // Properties come out in the order setProperty was called. Names go through
        // JSON::toString, so they are quoted and escaped.
        if (auto* object = value.getDynamicObject())
        {
            out << "{";
            bool first = true;
            for (const auto& property : object->getProperties())
            {
                out << (first ? "" : ", ") << juce::JSON::toString (property.name.toString()) << ": ";
                writeJson (out, property.value);
                first = false;
            }
            out << "}";
        }
        else if (auto* array = value.getArray())
        {
            out << "[";
            for (int i = 0; i < array->size(); ++i)
            {
                out << (i > 0 ? ", " : "");
                writeJson (out, array->getReference (i));
            }
            out << "]";
        }
        else if (value.isDouble())
        {
            // Prints two decimals, then strips trailing zeros: -8.10 becomes "-8.1", and 3.00
            // becomes "3." and is then given back a "0" to read "3.0". Since number already
            // rounded to hundredths, nothing is lost.
            auto text = juce::String ((double) value, 2).trimCharactersAtEnd ("0");
            out << (text.endsWithChar ('.') ? text + "0" : text);
        }
        else
        {
            // Strings, bools, integers and the empty var (written as null) use JUCE's own writer.
            out << juce::JSON::toString (value);
        }
    }

    juce::String json (const juce::var& value)
    {
        juce::String out;
        writeJson (out, value);
        // The trailing newline makes stdout end on a line break.
        return out + "\n";
    }
} // namespace

juce::String renderTable (const RenderSummary& s)
{
    juce::String text;
    // Seconds are lengthSamples / sampleRate: 441000 samples at 44100 Hz read "10.000 s (441000
    // samples)".
    text << line ("length", juce::String ((double) s.lengthSamples / s.sampleRate, 3) + " s (" +
                                juce::String (s.lengthSamples) + " samples)")
         << line ("rate", juce::String (s.sampleRate, 0) + " Hz, " + juce::String (s.channels) +
                              (s.channels == 1 ? " channel" : " channels"))
         << row ("", { "input", "output" })
         << row ("loudness",
                 { figure (s.input.integratedLufs, 1, "LUFS"), figure (s.output.integratedLufs, 1, "LUFS") })
         << row ("loudness range",
                 { figure (s.input.loudnessRangeLu, 1, "LU"), figure (s.output.loudnessRangeLu, 1, "LU") })
         << row ("true peak", { figure (s.input.truePeakDbtp, 2, "dBTP"), figure (s.output.truePeakDbtp, 2, "dBTP") })
         << row ("sample peak",
                 { figure (s.input.samplePeakDbfs, 2, "dBFS"), figure (s.output.samplePeakDbfs, 2, "dBFS") })
         << line ("gain reduction", juce::String (s.deepestGainReductionDb, 2) + " dB deepest, " +
                                        juce::String (s.averageGainReductionDb, 2) + " dB on average")
         << line ("output", signedDb (s.outputParameterDb) +
                                (s.passes > 1 ? " (found in " + juce::String (s.passes) + " renders)" : juce::String()))
         << line ("quality", s.quality == hw::Quality::high ? "high" : "standard")
         << line ("speed", juce::String (s.realTimeFactor, 1) + " x real time");
    return text;
}

juce::String renderJson (const RenderSummary& s)
{
    return json (object ([&] (auto& o) { putSummary (o, s); }));
}

// A failed file keeps its row with just "failed"; its error sentence is printed to stderr by the
// caller. Ok rows fill all six figure columns in header order.
juce::String batchTable (const std::vector<BatchRender>& renders)
{
    std::vector<juce::StringArray> rows;
    for (const auto& r : renders)
    {
        const auto& s = r.outcome.summary;
        if (! r.outcome.ok)
            rows.push_back ({ r.input.getFileName(), "failed" });
        else
            rows.push_back ({ r.input.getFileName(), figure (s.input.integratedLufs, 1, "LUFS"),
                              figure (s.input.truePeakDbtp, 2, "dBTP"), figure (s.output.integratedLufs, 1, "LUFS"),
                              figure (s.output.truePeakDbtp, 2, "dBTP"),
                              juce::String (s.deepestGainReductionDb, 2) + " dB", signedDb (s.outputParameterDb) });
    }
    return table ({ "file", "in", "in peak", "out", "out peak", "deepest GR", "output" }, rows);
}

// An array with one object per file. Unlike the table, "file" holds the full path. It is followed
// either by the summary keys or by "error".
juce::String batchJson (const std::vector<BatchRender>& renders)
{
    juce::Array<juce::var> list;
    for (const auto& r : renders)
    {
        list.add (object (
            [&] (auto& o)
            {
                o.setProperty ("file", r.input.getFullPathName());
                if (r.outcome.ok)
                    putSummary (o, r.outcome.summary);
                else
                    o.setProperty ("error", r.outcome.error);
            }));
    }
    return json (list);
}

// Like batchTable, but with only the loudness reading of each file, no render figures.
juce::String analysisTable (const std::vector<BatchAnalysis>& analyses)
{
    std::vector<juce::StringArray> rows;
    for (const auto& a : analyses)
    {
        const auto& r = a.outcome.reading;
        if (! a.outcome.ok)
            rows.push_back ({ a.input.getFileName(), "failed" });
        else
            rows.push_back ({ a.input.getFileName(), figure (r.integratedLufs, 1, "LUFS"),
                              figure (r.loudnessRangeLu, 1, "LU"), figure (r.truePeakDbtp, 2, "dBTP"),
                              figure (r.samplePeakDbfs, 2, "dBFS") });
    }
    return table ({ "file", "loudness", "range", "true peak", "sample peak" }, rows);
}

// Like batchJson, with the reading's four keys in place of a summary.
juce::String analysisJson (const std::vector<BatchAnalysis>& analyses)
{
    juce::Array<juce::var> list;
    for (const auto& a : analyses)
    {
        list.add (object (
            [&] (auto& o)
            {
                o.setProperty ("file", a.input.getFullPathName());
                if (a.outcome.ok)
                    putReading (o, a.outcome.reading);
                else
                    o.setProperty ("error", a.outcome.error);
            }));
    }
    return json (list);
}

} // namespace kelderwick::cli
