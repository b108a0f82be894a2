/*
 * Runs one of the plug-in's off-line probes on a unit and renders the result three ways: a
 * terminal table, CSV text and, when a PNG is asked for, a plot in the display's theme. measure
 * first checks that each output folder is writable. It then turns the command-line settings into
 * per-parameter values and those into the 0 to 1 values host parameters carry, and runs the probe
 * chosen by options.kind. The CSV is written before the PNG, each through writeFile, and the
 * heading, settings line and table are returned only when every requested file was written.
 */
#include "CliMeasure.h"

#include "CliPlot.h"

#include <client/hw/core/HwValueText.h>
#include <client/hw/displays/HwTransferReading.h>
#include <client/hw/processor/HwParameterLayout.h>

#include <KeldHwBrand.h>

#include <cmath>

namespace kelderwick::cli
{
namespace
{
    MeasureOutcome failure (const juce::String& sentence)
    {
        MeasureOutcome o;
        o.error = sentence;
        return o;
    }

    // Fixed decimals without a minus sign on a value that rounds to zero.
    juce::String fixed (double value, int decimals)
    {
        // Anything under half a unit in the last place becomes zero, so -0.004 at two decimals
        // prints 0.00 rather than -0.00.
        if (std::abs (value) < 0.5 * std::pow (10.0, -decimals))
            value = 0.0;
        return juce::String (value, decimals);
    }

    juce::String column (const juce::String& text, int width)
    {
        return text.paddedLeft (' ', width);
    }

    // Each parameter at its default unless the command line set it, in the parameter's units.
    std::vector<float> settingsFor (const hw::UnitSpec& unit, const MeasureOptions& options)
    {
        // Starts from every default and applies the command line in order, so a setting given
        // twice takes its later value. An id that names no parameter changes nothing.
        std::vector<float> settings;
        for (const auto& p : unit.params)
            settings.push_back (p.defaultValue);
        for (const auto& [id, value] : options.values)
            for (size_t i = 0; i < unit.params.size(); ++i)
                if (unit.params[i].id == id)
                    settings[i] = value;
        return settings;
    }

    // As the host parameters normalise them, so the port sees what it sees in a session.
    std::vector<float> normalised (const hw::UnitSpec& unit, const std::vector<float>& settings)
    {
        std::vector<float> values;
        for (size_t i = 0; i < unit.params.size(); ++i)
        {
            const auto& p = unit.params[i];
            // Toggles become 0 or 1 by rounding at 0.5. The rest map through the parameter's
            // range; a linear range of -20 to 20 turns 0 into 0.5.
            if (p.kind == hw::ParamSpec::toggle)
                values.push_back (settings[i] >= 0.5f ? 1.0f : 0.0f);
            else
                values.push_back (hw::rangeFor (p).convertTo0to1 (settings[i]));
        }
        return values;
    }

    juce::String settingsText (const hw::UnitSpec& unit, const std::vector<float>& settings)
    {
        juce::StringArray parts;
        // Each value is printed as the plug-in's value text shows it, and the parts are joined
        // with commas.
        for (size_t i = 0; i < unit.params.size(); ++i)
            parts.add (unit.params[i].name + " " + hw::formatValue (unit.params[i], settings[i]));
        return parts.joinIntoString (", ");
    }

    juce::String rateText (double rate)
    {
        // A whole rate prints with no decimals and a fractional one with one decimal, as in
        // 44100.5 Hz.
        return juce::String (rate, std::fmod (rate, 1.0) == 0.0 ? 0 : 1) + " Hz";
    }

    bool aboveHalfRate (const hw::SineCapture& capture, int harmonic)
    {
        // A harmonic at or above half the rate cannot be captured. With a 1000 Hz fundamental at
        // 48000 Hz, the 24th harmonic and every higher one count as above.
        return capture.frequency * harmonic >= 0.5 * capture.sampleRate;
    }

    juce::String transferTable (const hw::Curve& curve)
    {
        juce::String text;
        text << column ("in dBFS", 10) << column ("out dBFS", 10) << column ("gain dB", 10) << "\n";
        for (const auto& [in, out] : curve)
            text << column (fixed (in, 2), 10) << column (fixed (out, 2), 10) << column (fixed (out - in, 2), 10)
                 << "\n";

        // Both figures are read off the measured curve, not the settings, and the same two feed
        // the plot.
        const auto threshold = hw::measuredThresholdDb (curve);
        const auto ratio = hw::measuredRatio (curve);
        text << "\n"
             << "threshold  "
             << (threshold ? fixed (*threshold, 1) + " dBFS (the last level before the gain falls 1 dB)"
                           : juce::String ("none (the gain stays within 1 dB)"))
             << "\n"
             << "ratio      " << (ratio.isNotEmpty() ? ratio : juce::String ("below 1.1:1")) << " over the top 6 dB\n";
        return text;
    }

    juce::String responseTable (const hw::Curve& curve)
    {
        juce::String text;
        text << column ("Hz", 10) << column ("dB", 10) << "\n";
        // Every eighth point is a third of an octave apart.
        for (size_t i = 0; i < curve.size(); i += 8)
            text << column (fixed (curve[i].first, curve[i].first < 1000.0f ? 1 : 0), 10)
                 << column (fixed (curve[i].second, 2), 10) << "\n";
        // The rows above are points 0, 8, 16 and so on from the first point, and frequencies below
        // 1 kHz get one decimal. This note gives the full point count.
        text << "\n(every third octave; --csv writes all " << (int) curve.size() << " points)\n";
        return text;
    }

    juce::String harmonicsTable (const hw::SineCapture& capture)
    {
        juce::String text;
        text << "fundamental  " << fixed (capture.fundamentalDb, 2) << " dBFS peak\n"
             << "THD          " << fixed (capture.thdPercent, 4) << " %\n\n"
             << column ("harmonic", 10) << column ("Hz", 10) << column ("dB", 10) << "\n";
        // Harmonic 1 is the fundamental. Levels at or below -140 dB print as none, and harmonics
        // past half the rate print a dash whatever their stored level.
        for (int h = 1; h <= (int) capture.harmonicsDb.size(); ++h)
        {
            const float db = capture.harmonicsDb[(size_t) h - 1];
            text << column (juce::String (h), 10) << column (fixed (capture.frequency * h, 1), 10);
            if (aboveHalfRate (capture, h))
                text << column ("-", 10) << "  (above half the rate)";
            else
                text << column (db <= -140.0f ? juce::String ("none") : fixed (db, 2), 10);
            text << "\n";
        }
        return text;
    }

    juce::String transferCsv (const hw::Curve& curve)
    {
        // The CSV uses three decimals, against two in the table, and carries no unit text, so its
        // columns read as plain numbers.
        juce::String text ("input_dbfs,output_dbfs\n");
        for (const auto& [in, out] : curve)
            text << fixed (in, 3) << "," << fixed (out, 3) << "\n";
        return text;
    }

    juce::String responseCsv (const hw::Curve& curve)
    {
        juce::String text ("frequency_hz,level_db\n");
        for (const auto& [hz, db] : curve)
            text << fixed (hz, 2) << "," << fixed (db, 3) << "\n";
        return text;
    }

    juce::String harmonicsCsv (const hw::SineCapture& capture)
    {
        juce::String text ("harmonic,frequency_hz,level_db\n");
        for (int h = 1; h <= (int) capture.harmonicsDb.size(); ++h)
            text << h << "," << fixed (capture.frequency * h, 2) << ","
                 << fixed (capture.harmonicsDb[(size_t) h - 1], 3) << "\n";
        return text;
    }

    // The display's colours and the brand typeface, so the pictures look like the plug-in's
    // displays on any machine.
    hw::Theme plotTheme (const hw::UnitSpec& unit)
    {
        auto theme = hw::Theme::fromJson (unit.face.themeJson);
        theme.loadTypefaces (KeldHwBrand::DMSansRegular_ttf, (size_t) KeldHwBrand::DMSansRegular_ttfSize,
                             KeldHwBrand::DMSansBold_ttf, (size_t) KeldHwBrand::DMSansBold_ttfSize);
        return theme;
    }

    // Writes through a temporary file; the error sentence, or empty.
    juce::String writeFile (const juce::File& file, const std::function<bool (juce::OutputStream&)>& write)
    {
        // TemporaryFile names a sibling of the target. On any early return, its destructor deletes
        // the half-written file, so the target is left as it was.
        juce::TemporaryFile temporary (file);
        {
            // The inner scope closes the stream before the rename; otherwise the target would be
            // replaced while the file is still open.
            auto stream = temporary.getFile().createOutputStream();
            bool written = stream != nullptr && write (*stream);
            if (written)
            {
                stream->flush();
                // The status is read after the flush, so a write that failed only on flushing,
                // such as on a full disk, is still reported.
                written = stream->getStatus().wasOk();
            }
            if (! written)
                return "The file " + file.getFullPathName() + " could not be written; check that the disk has room.";
        }
        if (! temporary.overwriteTargetFileWithTemporary())
            return "The file " + file.getFullPathName() + " could not be replaced; check its permissions.";
        return {};
    }
} // namespace

MeasureOutcome measure (const hw::UnitSpec& unit, const MeasureOptions& options)
{
    // Both folders are checked before any probe runs, so a bad path fails at once rather than
    // after a measurement. A file that was not asked for equals the default File and is skipped.
    for (const auto& file : { options.csv, options.png })
    {
        if (file == juce::File())
            continue;
        const auto folder = file.getParentDirectory();
        if (! folder.isDirectory() || ! folder.hasWriteAccess())
            return failure ("You cannot write to the folder " + folder.getFullPathName() + ".");
    }

    const auto settings = settingsFor (unit, options);
    const auto values = normalised (unit, settings);
    const double rate = options.sampleRate;

    PlotHeading heading;
    heading.settings = settingsText (unit, settings);
    juce::String table, csv;
    juce::Image picture;
    const bool drawing = options.png != juce::File();
    // The theme and its fonts are loaded only when a picture will be drawn.
    const auto theme = drawing ? plotTheme (unit) : hw::Theme();

    switch (options.kind)
    {
        case MeasureOptions::Kind::transfer:
        {
            const auto curve = hw::TransferProbe::measure (unit, values, rate, {}, options.quality);
            heading.title = unit.product.model + " transfer curve: 1 kHz sine at " + rateText (rate);
            table = transferTable (curve);
            csv = transferCsv (curve);
            if (drawing)
                picture = plotTransfer (curve, hw::measuredThresholdDb (curve), hw::measuredRatio (curve), heading, theme);
            break;
        }
        case MeasureOptions::Kind::response:
        {
            // A unit whose face gives no positive settle time is measured with 0.3 s.
            const double settle = unit.face.responseSeconds > 0.0f ? unit.face.responseSeconds : 0.3;
            const auto curve = hw::ResponseProbe::measure (unit, values, rate, {}, settle, options.quality);
            heading.title = unit.product.model + " frequency response at " + rateText (rate);
            table = responseTable (curve);
            csv = responseCsv (curve);
            if (drawing)
                picture = plotResponse (curve, heading, theme);
            break;
        }
        case MeasureOptions::Kind::harmonics:
        {
            const auto capture = hw::SineProbe::measure (unit, values, rate, false, {}, options.quality);
            heading.title = unit.product.model + " harmonics of a " + fixed (capture.frequency, 2) +
                            " Hz sine at 0.5 peak, " + rateText (rate);
            table = harmonicsTable (capture);
            csv = harmonicsCsv (capture);
            if (drawing)
                picture = plotHarmonics (capture, heading, theme);
            break;
        }
    }

    // The CSV is written first. If the PNG then fails, the CSV stays in place and the run still
    // reports failure.
    if (options.csv != juce::File())
    {
        // The text is written with no UTF-16 and no byte-order mark, and with \n line ends on
        // every platform.
        const auto error =
            writeFile (options.csv, [&] (juce::OutputStream& out) { return out.writeText (csv, false, false, "\n"); });
        if (error.isNotEmpty())
            return failure (error);
    }
    if (drawing)
    {
        const auto error = writeFile (options.png, [&] (juce::OutputStream& out)
                                      { return juce::PNGImageFormat().writeImageToStream (picture, out); });
        if (error.isNotEmpty())
            return failure (error);
    }

    MeasureOutcome outcome;
    outcome.ok = true;
    // The printed result is the title and settings, a blank line, then the table; the files
    // written are not mentioned.
    outcome.table = heading.title + "\n" + heading.settings + "\n\n" + table;
    return outcome;
}

} // namespace kelderwick::cli
