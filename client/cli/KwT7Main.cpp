// kwt7: the limiter from a terminal.

#include "CliMeasure.h"
#include "CliReport.h"
#include "CliStopSignal.h"

#include <units/tamberlo/TamberloUnit.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace
{
// A bar on the terminal, redrawn only when its width changes.
struct ProgressBar
{
    // Starts at -1 so the first call always draws, even at 0 filled.
    int shown = -1;

    void operator() (double done)
    {
        // Both the fill and the percent are truncated. 0.5 gives 20 of 40 marks, and 0.999 shows
        // 99%. The bar is redrawn only when the fill changes (every 2.5%), so the percent between
        // steps is not shown.
        const int filled = (int) (done * width);
        if (filled == shown)
            return;
        shown = filled;
        std::fprintf (stderr, "\r[%s%s] %3d%%", juce::String::repeatedString ("#", filled).toRawUTF8(),
                      juce::String::repeatedString (" ", width - filled).toRawUTF8(), (int) (done * 100.0));
        // Once full, the bar is erased so the terminal line is empty for whatever follows.
        if (filled == width)
            clear();
    }

    // The drawn line is '[' plus 40 cells plus "] " plus a 3-digit percent and '%', 46 characters
    // in all. Writing width + 8 spaces covers it, and the final \r returns to column 0.
    static void clear() { std::fprintf (stderr, "\r%*s\r", width + 8, ""); }

    static constexpr int width = 40;
};

// After a stop signal: the sentence, and the status a shell gives a program the signal ended.
int stopped (const juce::String& sentence, bool barShown)
{
    // Only erases the bar when one could have been drawn, that is, when stderr is a terminal.
    if (barShown)
        ProgressBar::clear();
    std::fprintf (stderr, "%s\n", sentence.toRawUTF8());
    // Adds the signal number to 128, so SIGINT (2) exits with 130.
    return 128 + kelderwick::cli::stopSignal();
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto unit = tamberlo::makeUnit();
    const auto& params = unit.params;
    // The unit's parameters drive both the parser and the usage text, and its product gives the
    // version line.
    const auto command = kelderwick::cli::parseCommand (args, params);

    if (command.kind == kelderwick::cli::ParsedCommand::Kind::help)
    {
        std::printf ("%s", kelderwick::cli::usage (params).toRawUTF8());
        return 0;
    }
    if (command.kind == kelderwick::cli::ParsedCommand::Kind::version)
    {
        // The name, the product and the version, as help2man and packagers read them.
        std::printf ("kwt7 (%s) %s\n", unit.product.fullName.toRawUTF8(), unit.product.version.toRawUTF8());
        return 0;
    }
    if (command.kind == kelderwick::cli::ParsedCommand::Kind::error)
    {
        std::fprintf (stderr, "%s\n", command.error.toRawUTF8());
        // Status 2 is used for any command-line, preset, measure, analysis or render failure; 0
        // for success; 128 + signal after a stop.
        return 2;
    }

    if (command.kind == kelderwick::cli::ParsedCommand::Kind::savePreset)
    {
        juce::File written;
        const auto problem = kelderwick::cli::savePreset (command.render, written);
        if (problem.isNotEmpty())
        {
            std::fprintf (stderr, "%s\n", problem.toRawUTF8());
            return 2;
        }
        std::printf ("Saved %s.\n", written.getFullPathName().toRawUTF8());
        return 0;
    }

    if (command.kind == kelderwick::cli::ParsedCommand::Kind::measure)
    {
        const auto outcome = kelderwick::cli::measure (unit, command.measure);
        if (! outcome.ok)
        {
            std::fprintf (stderr, "%s\n", outcome.error.toRawUTF8());
            return 2;
        }
        std::printf ("%s", outcome.table.toRawUTF8());
        return 0;
    }

    std::function<void (double)> progress;
    // The bar is drawn only when stderr is a terminal, so redirected stderr gets no
    // carriage-return lines. Help, version, error, preset and measure return before this and never
    // show progress.
    if (isatty (STDERR_FILENO))
        progress = ProgressBar();

    if (command.kind == kelderwick::cli::ParsedCommand::Kind::analyse)
    {
        // Runs before catchStopSignals, so Ctrl-C during an analysis still ends the process the
        // default way.
        const auto analyses = kelderwick::cli::analyseBatch (command.batch);
        bool failed = false;
        for (const auto& a : analyses)
            if (! a.outcome.ok)
            {
                std::fprintf (stderr, "%s\n", a.outcome.error.toRawUTF8());
                failed = true;
            }
        const auto report =
            command.json ? kelderwick::cli::analysisJson (analyses) : kelderwick::cli::analysisTable (analyses);
        std::printf ("%s", report.toRawUTF8());
        return failed ? 2 : 0;
    }

    // Signals are noted only from here on, so only render paths turn a stop into the 128 + signal
    // status.
    kelderwick::cli::catchStopSignals();
    if (command.kind == kelderwick::cli::ParsedCommand::Kind::renderBatch)
    {
        const auto renders = kelderwick::cli::renderBatch (command.render, command.batch, progress);
        const bool allWritten =
            std::all_of (renders.begin(), renders.end(), [] (const auto& r) { return r.outcome.ok; });
        // A signal that arrives after every file was written is not treated as a stop: the report
        // is printed as usual.
        if (kelderwick::cli::stopSignal() != 0 && ! allWritten)
            return stopped (kelderwick::cli::stoppedBatchSentence (renders), progress != nullptr);
        bool failed = false;
        for (const auto& r : renders)
        {
            if (! r.outcome.ok)
                failed = true;
            // A successful render may carry a warning, and a failed one carries its error. Each
            // non-empty sentence goes to stderr on its own line before the report on stdout.
            const auto& sentence = r.outcome.ok ? r.outcome.warning : r.outcome.error;
            if (sentence.isNotEmpty())
                std::fprintf (stderr, "%s\n", sentence.toRawUTF8());
        }
        const auto report = command.json ? kelderwick::cli::batchJson (renders) : kelderwick::cli::batchTable (renders);
        std::printf ("%s", report.toRawUTF8());
        return failed ? 2 : 0;
    }

    const auto outcome = kelderwick::cli::render (command.render, progress);
    // As with batches, a signal only counts when the render failed; a render that finished despite
    // it is reported normally.
    if (kelderwick::cli::stopSignal() != 0 && ! outcome.ok)
        return stopped (kelderwick::cli::stoppedRenderSentence, progress != nullptr);
    if (! outcome.ok)
    {
        std::fprintf (stderr, "%s\n", outcome.error.toRawUTF8());
        return 2;
    }
    if (outcome.warning.isNotEmpty())
        std::fprintf (stderr, "%s\n", outcome.warning.toRawUTF8());
    const auto report =
        command.json ? kelderwick::cli::renderJson (outcome.summary) : kelderwick::cli::renderTable (outcome.summary);
    std::printf ("%s", report.toRawUTF8());
    return 0;
}
