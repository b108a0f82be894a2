// Makes the real-DAW test's input and judges what the DAW exported. No JUCE here: it reads the
// host's files, not ours.
//   kwt7_daw_check signal LEFT.wav RIGHT.wav        writes the test signal over a recorded take's
//                                                   two mono files, keeping their length
//   kwt7_daw_check verify REFERENCE.wav LIMITED.wav  judges two stereo exports of that take

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// readFloatWav refuses any file whose fmt rate differs from this.
constexpr int rate = 48000;
// 24000 samples, half a second of silence before the burst.
constexpr int onset = rate / 2;     // the burst's first sample
// 60000 samples, 1.25 s.
constexpr int burst = rate * 5 / 4; // its length
// 24000 + 60000 + 12000 = 96000 samples (2 s). This leaves a quarter second after the burst, and
// it is the shortest take that signal and verify accept.
constexpr int minLength = onset + burst + rate / 4;
constexpr float amplitude = 0.7f;
// align tries every lag from -256 to +256 samples.
constexpr int maxLag = 256; // past the 64-sample latency either way
constexpr double minGainReductionDb = 10.0;
// A measured lag of up to ±2 samples counts as compensated.
constexpr int lagTolerance = 2;

using Channel = std::vector<float>;

// Silence, then an independent noise burst per channel with an abrupt start: its sharp
// autocorrelation shows any offset, and a swapped pair of channels would not correlate at all.
Channel input (int length, int channel)
{
    // The buffer starts as zeros, so everything outside [onset, onset + burst) stays silent, and a
    // take shorter than the burst's end is cut off there.
    Channel x ((size_t) length, 0.0f);
    // Scaling the seed by channel + 1 gives each channel its own sequence, so left and right
    // bursts differ.
    uint32_t state = 0x9e3779b9u * (uint32_t) (channel + 1);
    for (int i = onset; i < std::min (length, onset + burst); ++i)
    {
        // Three xorshift steps (13, 17, 5) move the 32-bit state.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The top 24 bits divided by 2^23 give [0, 2), and subtracting 1 gives [-1, 1). Scaled by
        // 0.7, the samples stay inside ±0.7.
        x[(size_t) i] = amplitude * ((float) (state >> 8) / 8388608.0f - 1.0f);
    }
    return x;
}

// The bytes are written in the host's order, as the RIFF fields are laid out.
void put32 (std::ofstream& out, uint32_t v)
{
    out.write (reinterpret_cast<const char*> (&v), 4);
}
void put16 (std::ofstream& out, uint16_t v)
{
    out.write (reinterpret_cast<const char*> (&v), 2);
}

// Writes a 44-byte header and then the raw floats. The header holds: format 3, one channel, 48000
// Hz, byte rate rate * 4, block align 4, and 32 bits per sample. The RIFF size of 36 + bytes
// counts "WAVE" (4), the fmt chunk with its header (24) and the data header (8).
bool writeMonoFloat (const std::string& path, const Channel& x)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    const auto bytes = (uint32_t) (x.size() * 4);
    out.write ("RIFF", 4);
    put32 (out, 36 + bytes);
    out.write ("WAVEfmt ", 8);
    put32 (out, 16);
    put16 (out, 3); // IEEE float
    put16 (out, 1);
    put32 (out, rate);
    put32 (out, rate * 4);
    put16 (out, 4);
    put16 (out, 32);
    out.write ("data", 4);
    put32 (out, bytes);
    out.write (reinterpret_cast<const char*> (x.data()), bytes);
    // The stream's state after every write is returned, so a failed open or a short write returns
    // false.
    return (bool) out;
}

// Reads a 32-bit float WAV (plain or extensible) into channels; an empty result means failure.
std::vector<Channel> readFloatWav (const std::string& path, std::string& error)
{
    std::ifstream in (path, std::ios::binary);
    // The whole file is read into memory. A missing file gives an empty vector, which fails the
    // size check below.
    std::vector<char> file ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    auto u16 = [&] (size_t at)
    {
        uint16_t v;
        std::memcpy (&v, &file[at], 2);
        return v;
    };
    auto u32 = [&] (size_t at)
    {
        uint32_t v;
        std::memcpy (&v, &file[at], 4);
        return v;
    };
    if (file.size() < 12 || std::memcmp (file.data(), "RIFF", 4) != 0 || std::memcmp (&file[8], "WAVE", 4) != 0)
    {
        error = path + " is not a WAV file";
        return {};
    }
    int channels = 0;
    bool isFloat = false;
    // Walks the chunks from offset 12. Each chunk has a 4-byte id and a 4-byte size, followed by
    // its body.
    for (size_t at = 12; at + 8 <= file.size();)
    {
        const uint32_t size = u32 (at + 4);
        const size_t body = at + 8;
        // A chunk that claims more bytes than the file holds ends the walk, and the result is "has
        // no audio data".
        if (body + size > file.size())
            break;
        if (std::memcmp (&file[at], "fmt ", 4) == 0 && size >= 16)
        {
            const uint16_t tag = u16 (body);
            channels = u16 (body + 2);
            // The sample must be 32 bits (offset 14). The format must be tag 3, or extensible
            // (0xfffe) with at least 26 bytes and a subformat whose first two bytes are 3.
            isFloat = u16 (body + 14) == 32 && (tag == 3 || (tag == 0xfffe && size >= 26 && u16 (body + 24) == 3));
            if (u32 (body + 4) != rate)
            {
                error = path + " is not at 48 kHz";
                return {};
            }
        }
        else if (std::memcmp (&file[at], "data", 4) == 0)
        {
            // A data chunk that comes before any fmt chunk, or one that is not float, is refused
            // here.
            if (! isFloat || channels < 1)
            {
                error = path + " is not 32-bit float";
                return {};
            }
            // Bytes left over after the last whole frame are dropped. For example, 768000 bytes of
            // stereo gives 768000 / 8 = 96000 frames.
            const size_t frames = size / (4u * (size_t) channels);
            std::vector<Channel> out ((size_t) channels, Channel (frames));
            for (size_t i = 0; i < frames; ++i)
                for (size_t c = 0; c < (size_t) channels; ++c)
                    std::memcpy (&out[c][i], &file[body + 4 * (i * (size_t) channels + c)], 4);
            return out;
        }
        // Chunk bodies are padded to an even length, so an odd size skips one more byte.
        at = body + size + (size & 1);
    }
    error = path + " has no audio data";
    return {};
}

struct Alignment
{
    int lag = 0;
    double correlation = 0.0;
};

// The lag (output later = positive) at which the output best matches the input's onset.
Alignment align (const Channel& x, const Channel& y)
{
    // A 5120-sample window that starts 1024 samples into the silence, so the burst's abrupt start
    // falls inside it. Even at ±256 lag, the indexes stay within a take of minLength.
    const int from = onset - 1024, to = onset + 4096;
    double xx = 0.0;
    for (int n = from; n < to; ++n)
        xx += (double) x[(size_t) n] * x[(size_t) n];
    // -2 is below any normalised correlation (which lies between -1 and 1), so the first lag tried
    // always replaces it.
    Alignment best{ 0, -2.0 };
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double xy = 0.0, yy = 0.0;
        for (int n = from; n < to; ++n)
        {
            const double v = y[(size_t) (n + lag)];
            xy += x[(size_t) n] * v;
            yy += v * v;
        }
        // Normalised correlation. A silent output scores 0 instead of dividing by zero.
        const double c = yy > 0.0 ? xy / std::sqrt (xx * yy) : 0.0;
        // The comparison is strict, so on a tie the earlier, more negative lag is kept.
        if (c > best.correlation)
            best = { lag, c };
    }
    return best;
}

// RMS of both channels over the burst's steady part, after the limiter's attack.
double steadyLevelDb (const std::vector<Channel>& y)
{
    double sum = 0.0;
    size_t count = 0;
    for (const auto& ch : y)
        for (int n = onset + rate / 4; n < onset + burst - rate / 20; ++n, ++count)
            sum += (double) ch[(size_t) n] * ch[(size_t) n];
    // 1e-30 keeps log10 finite when the input is silent, giving about -300 dB.
    return 10.0 * std::log10 (sum / (double) count + 1e-30);
}

int signal (const std::string& left, const std::string& right)
{
    std::string error;
    const auto takeLeft = readFloatWav (left, error);
    // The right file is read only if the left one was read, so error keeps the first failure's
    // message.
    const auto takeRight = takeLeft.empty() ? takeLeft : readFloatWav (right, error);
    if (takeLeft.empty() || takeRight.empty())
    {
        std::fprintf (stderr, "kwt7_daw_check: %s\n", error.c_str());
        return 1;
    }
    const int length = (int) takeLeft[0].size();
    // Both files must be mono and the same length, because the test signal is written back into
    // the same files.
    if (takeLeft.size() != 1 || takeRight.size() != 1 || (int) takeRight[0].size() != length)
    {
        std::fprintf (stderr, "kwt7_daw_check: the take's files are not two mono files of one length\n");
        return 1;
    }
    if (length < minLength)
    {
        std::fprintf (stderr, "kwt7_daw_check: the take is %d samples, the test signal needs %d\n", length, minLength);
        return 1;
    }
    // The take's files are overwritten in place with a burst of the take's own length, channel 0
    // on the left and 1 on the right.
    if (! writeMonoFloat (left, input (length, 0)) || ! writeMonoFloat (right, input (length, 1)))
    {
        std::fprintf (stderr, "kwt7_daw_check: cannot write the test signal\n");
        return 1;
    }
    std::printf ("wrote the test signal over the take: %d samples\n", length);
    return 0;
}

int verify (const std::string& referencePath, const std::string& limitedPath)
{
    std::string error;
    const auto reference = readFloatWav (referencePath, error);
    // Like signal, this stops at the first unreadable file.
    const auto limited = reference.empty() ? reference : readFloatWav (limitedPath, error);
    if (reference.empty() || limited.empty())
    {
        std::fprintf (stderr, "kwt7_daw_check: %s\n", error.c_str());
        return 1;
    }
    bool ok = true;
    auto fail = [&] (const char* what)
    {
        std::printf ("FAIL: %s\n", what);
        ok = false;
    };

    // Read from reference's first channel, but trusted only after the checks below have passed.
    const int length = (int) reference[0].size();
    // Only the first channel of limited is compared with the reference's length.
    if (reference.size() != 2 || limited.size() != 2)
        fail ("the exports are not stereo");
    else if (length < minLength || (int) limited[0].size() != length)
        fail ("the exports are not both as long as the take");
    if (! ok)
        return 1;

    // Rebuilds exactly what signal wrote, because input depends only on length and channel.
    const Channel in[2] = { input (length, 0), input (length, 1) };
    const std::pair<const char*, const std::vector<Channel>*> renders[] = { { "threshold 0", &reference },
                                                                            { "threshold 10", &limited } };
    for (const auto& [name, render] : renders)
        for (int c = 0; c < 2; ++c)
        {
            // Each export channel is matched against its own input channel. Swapped channels would
            // score a low correlation, not a lag.
            const auto a = align (in[c], (*render)[(size_t) c]);
            std::printf ("%s, %s: output lags the input by %d samples (correlation %.3f)\n", name,
                         c == 0 ? "left" : "right", a.lag, a.correlation);
            // The lag is judged only when the correlation shows the output follows the input.
            if (a.correlation < 0.5)
                fail ("the output does not follow the input");
            else if (std::abs (a.lag) > lagTolerance)
                fail ("the host did not compensate the plug-in's latency");
        }

    const double referenceDb = steadyLevelDb (reference), limitedDb = steadyLevelDb (limited);
    std::printf ("steady level: %.1f dBFS at threshold 0, %.1f dBFS at threshold 10: %.1f dB of gain reduction\n",
                 referenceDb, limitedDb, referenceDb - limitedDb);
    // The unlimited render must stay above -30 dBFS; otherwise a reduction measured against it
    // would mean nothing.
    if (referenceDb < -30.0)
        fail ("the threshold-0 render is nearly silent");
    // The threshold-10 render must sit at least 10 dB below the threshold-0 render over the steady
    // part of the burst.
    if (referenceDb - limitedDb < minGainReductionDb)
        fail ("threshold 10 did not limit by more than 10 dB");
    // Every check prints its result before this point, so one run reports all failures.
    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    // Exit codes: 0 for success, 1 for a failed or refused check, 2 for a wrong command line.
    if (argc == 4 && std::strcmp (argv[1], "signal") == 0)
        return signal (argv[2], argv[3]);
    if (argc == 4 && std::strcmp (argv[1], "verify") == 0)
        return verify (argv[2], argv[3]);
    std::fprintf (stderr, "usage: kwt7_daw_check signal LEFT.wav RIGHT.wav\n"
                          "       kwt7_daw_check verify REFERENCE.wav LIMITED.wav\n");
    return 2;
}
