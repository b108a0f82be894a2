// Writes a short synthetic drum-and-bass loop to a WAV file, for demonstrating the limiter:
//   kwt7_demo_loop OUT.wav [seconds]

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace
{
// At 174 beats per minute a beat lasts 60 / 174 ≈ 0.345 s.
constexpr double rate = 48000.0;
constexpr double tempoBpm = 174.0;
constexpr double twoPi = 2.0 * std::numbers::pi;

double kick (double t) // t: seconds since the hit
{
    // The pitch is 45 + 120·e^(−t/0.03) Hz: about 165 Hz at the hit, falling toward 45 Hz. The
    // level decays with a 250 ms time constant.
    const double phase = twoPi * (45.0 * t + 120.0 * 0.03 * (1.0 - std::exp (-t / 0.03)));
    return std::sin (phase) * std::exp (-t / 0.25);
}

double snare (double t, juce::Random& noise)
{
    // A noise burst that decays over 80 ms plus a 190 Hz tone, both under a 120 ms envelope.
    return (0.6 * (noise.nextDouble() * 2.0 - 1.0) * std::exp (-t / 0.08) + 0.5 * std::sin (twoPi * 190.0 * t)) *
           std::exp (-t / 0.12);
}

double hat (double t, juce::Random& noise, double& last)
{
    const double white = noise.nextDouble() * 2.0 - 1.0;
    // last carries the previous sample between calls, so one variable must be shared for the whole
    // loop.
    const double bright = white - last; // a crude high-pass
    last = white;
    return 0.5 * bright * std::exp (-t / 0.02);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: kwt7_demo_loop OUT.wav [seconds]\n");
        return 2;
    }
    // atof gives 0 for text that is not a number, which makes the loop empty.
    const double seconds = argc > 2 ? std::atof (argv[2]) : 8.0;
    const int length = (int) (seconds * rate);
    const double beat = 60.0 / tempoBpm;

    juce::AudioBuffer<float> buffer (2, length);
    // Fixed seed 7, so every run writes the same file.
    juce::Random noise (7);
    double hatLast = 0.0;
    const double bassNotesHz[] = { 55.0, 55.0, 65.4, 49.0 };

    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        // Times within the bar of four beats, the beat and the eighth note, all measured from the
        // start of each.
        const double inBar = std::fmod (t, 4.0 * beat);
        const double inBeat = std::fmod (t, beat);
        const double inEighth = std::fmod (t, beat / 2.0);

        // Two-step: kicks on 1 and the "and" of 3, snares on 2 and 4, eighth-note hats.
        double drums = 0.0;
        drums += kick (inBar);
        // The second kick starts at 2.5 beats into the bar, half a beat after beat 3.
        if (inBar > 2.5 * beat)
            drums += kick (inBar - 2.5 * beat);
        // Beat indices 1 and 3 are the second and fourth beats.
        if ((int) (inBar / beat) % 2 == 1)
            drums += snare (inBeat, noise);
        drums += hat (inEighth, noise, hatLast);

        // One note for each bar, cycling 55, 55, 65.4 and 49 Hz.
        const double bassHz = bassNotesHz[(int) (t / (4.0 * beat)) % 4];
        // tanh of twice the sine rounds it toward a square wave, and each beat starts at full
        // level and falls toward 0.6.
        const double bass =
            0.5 * std::tanh (2.0 * std::sin (twoPi * bassHz * t)) * (0.6 + 0.4 * std::exp (-inBeat / 0.2));

        // The right channel has slightly less bass, 0.35 against 0.4.
        const double mixLeft = 0.45 * drums + 0.4 * bass;
        const double mixRight = 0.45 * drums + 0.35 * bass;
        buffer.setSample (0, i, (float) juce::jlimit (-0.99, 0.99, mixLeft));
        buffer.setSample (1, i, (float) juce::jlimit (-0.99, 0.99, mixRight));
    }

    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // Deleted first so the new data does not land after an older file's contents.
    file.deleteFile();
    auto stream = file.createOutputStream();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        stream != nullptr ? wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0) : nullptr);
    if (writer == nullptr)
    {
        std::fprintf (stderr, "You cannot write %s.\n", file.getFullPathName().toRawUTF8());
        return 2;
    }
    // After the writer is made the stream is left to it, so the unique_ptr must give it up and not
    // delete it a second time.
    stream.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, length);
    return 0;
}
