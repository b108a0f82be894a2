/*
 * Runs renders or loudness measurements over many input files at once, on threads that each claim
 * the next unclaimed index. renderBatch first works out every input's output file and lets only
 * the first input bound for a given path write it. It then renders each on the threads and folds
 * every file's progress into one figure for the whole batch, under a lock. Results go into slots
 * made before any thread starts, one per input, so each thread writes only its own slot and order
 * follows the inputs.
 */
#include "CliBatch.h"

#include "CliAudioFile.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace kelderwick::cli
{
namespace
{
    // A file's own sentence, led by its name so it reads alone among the batch's.
    juce::String namingTheFile (const juce::File& file, const juce::String& verb, const juce::String& sentence)
    {
        // Lowercasing the first letter lets the sentence run on after the colon, as in "/in/a.wav
        // was not rendered: it would be written to ...".
        return file.getFullPathName() + " " + verb + ": " + sentence.substring (0, 1).toLowerCase() +
               sentence.substring (1);
    }
} // namespace

void forEachIndex (int count, int jobs, const std::function<void (int)>& work)
{
    std::atomic<int> next { 0 };
    const auto worker = [&]
    {
        // next++ is atomic, so each index goes to exactly one thread; a thread stops on drawing an
        // index at or past count.
        for (int i = next++; i < count; i = next++)
            work (i);
    };

    std::vector<std::thread> workers;
    // When count is zero, or jobs is below one, no thread starts and work is never called.
    for (int t = 0; t < juce::jmin (jobs, count); ++t)
        workers.emplace_back (worker);
    for (auto& w : workers)
        w.join();
}

int jobsFor (const BatchOptions& batch)
{
    // Eight cores, three inputs and no jobs asked give jlimit (1, 3, 8) = 3; with no inputs the
    // upper bound is still 1.
    const int wanted = batch.jobs > 0 ? batch.jobs : (int) juce::jmax (1u, std::thread::hardware_concurrency());
    return juce::jlimit (1, juce::jmax (1, (int) batch.inputs.size()), wanted);
}

juce::File batchOutputFor (const juce::File& input, const BatchOptions& batch)
{
    auto type = batch.format;
    if (type.isEmpty())
        type = AudioOutput::isKnownName (input) ? input.getFileExtension().substring (1) : juce::String ("wav");
    return batch.folder.getChildFile (input.getFileNameWithoutExtension() + "." + type);
}

std::vector<BatchRender> renderBatch (const RenderOptions& settings, const BatchOptions& batch,
                                      const std::function<void (double)>& progress)
{
    const int count = (int) batch.inputs.size();
    std::vector<BatchRender> results ((size_t) count);
    std::vector<RenderOptions> renders ((size_t) count, settings);
    std::map<juce::File, int> firstWriter;
    for (int i = 0; i < count; ++i)
    {
        auto& r = renders[(size_t) i];
        r.input = results[(size_t) i].input = batch.inputs[(size_t) i];
        r.output = batchOutputFor (r.input, batch);
        // emplace leaves an existing entry alone, so each output path maps to the lowest index
        // bound for it.
        firstWriter.emplace (r.output, i);
    }

    std::vector<double> shares ((size_t) count, 0.0);
    double sharesDone = 0.0;
    std::mutex progressLock;
    const auto fileProgress = [&] (int index, double done)
    {
        const std::lock_guard<std::mutex> drawing (progressLock);
        // Adding only the change since this file's last report keeps the sum right: with four
        // files, one moving from 0 to 0.5 reports 0.5 / 4 = 0.125.
        sharesDone += done - shares[(size_t) index];
        shares[(size_t) index] = done;
        progress (sharesDone / count);
    };

    forEachIndex (count, jobsFor (batch),
                  [&] (int i)
                  {
                      const auto& r = renders[(size_t) i];
                      auto& outcome = results[(size_t) i].outcome;
                      const int first = firstWriter.at (r.output);
                      // A later input that collides is never rendered, so the first one's output
                      // is not overwritten.
                      if (first != i)
                          outcome.error = "it would be written to " + r.output.getFullPathName() + ", as " +
                                          batch.inputs[(size_t) first].getFullPathName() + " is; rename one of them.";
                      else
                          outcome = render (r, progress ? [&, i] (double done) { fileProgress (i, done); }
                                                        : std::function<void (double)>());
                      if (! outcome.ok)
                          outcome.error = namingTheFile (r.input, "was not rendered", outcome.error);
                      juce::StringArray warnings;
                      warnings.addLines (outcome.warning);
                      // Each line of a multi-line warning gets its own file-naming prefix, so the
                      // lines still read alone once merged with other files' lines.
                      for (auto& w : warnings)
                          w = namingTheFile (r.input, "was rendered, but note", w);
                      outcome.warning = warnings.joinIntoString ("\n");
                      if (progress)
                          fileProgress (i, 1.0);
                  });
    if (progress)
        progress (1.0); // whatever the rounding of the shares
    return results;
}

juce::String stoppedBatchSentence (const std::vector<BatchRender>& renders)
{
    // Only files whose outcome is ok are counted as finished and kept.
    const auto finished = std::count_if (renders.begin(), renders.end(), [] (const auto& r) { return r.outcome.ok; });
    return "You stopped the batch; " + juce::String ((int) finished) + " of its " +
           juce::String ((int) renders.size()) + (renders.size() == 1 ? " file" : " files") +
           (finished == 1 ? " was" : " were") + " finished and kept, and no other output was written.";
}

std::vector<BatchAnalysis> analyseBatch (const BatchOptions& batch)
{
    const int count = (int) batch.inputs.size();
    std::vector<BatchAnalysis> results ((size_t) count);
    forEachIndex (count, jobsFor (batch),
                  [&] (int i)
                  {
                      auto& result = results[(size_t) i];
                      result.input = batch.inputs[(size_t) i];
                      result.outcome = analyse (result.input);
                      if (! result.outcome.ok)
                          result.outcome.error =
                              namingTheFile (result.input, "could not be measured", result.outcome.error);
                  });
    return results;
}

} // namespace kelderwick::cli
