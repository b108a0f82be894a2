#include "CliHeaderLength.h"

#include <cstring>

namespace kelderwick::cli
{
namespace
{
    using Frames = std::optional<juce::int64>;

    bool isId (const char* bytes, const char* id)
    {
        return std::memcmp (bytes, id, 4) == 0;
    }

    bool readExactly (juce::InputStream& in, void* into, int n)
    {
        return in.read (into, n) == n;
    }

    // A streaming writer that does not know the length yet leaves one of these.
    bool isOpenSize (juce::uint64 size)
    {
        return size == 0 || size == 0xffffffff;
    }

    struct WavFormat
    {
        int tag = 0;
        int blockAlign = 0;
    };

    // The fields of a format chunk that tell how long its data is; the sub-format's tag stands in
    // for WAVE_FORMAT_EXTENSIBLE's.
    WavFormat readFormat (const char* body, juce::uint64 size, bool bigEndian)
    {
        const auto u16 = [bigEndian] (const char* p)
        { return (int) (bigEndian ? juce::ByteOrder::bigEndianShort (p) : juce::ByteOrder::littleEndianShort (p)); };
        WavFormat format { u16 (body), u16 (body + 12) };
        if (format.tag == 0xfffe && size >= 26)
            format.tag = u16 (body + 24);
        return format;
    }

    // PCM, float, A-law and mu-law hold one block per frame; other codings count their frames in
    // the fact chunk.
    Frames wavFrames (const std::optional<WavFormat>& format, juce::uint64 dataBytes, const Frames& factFrames)
    {
        if (! format)
            return {};
        const int tag = format->tag;
        if ((tag == 1 || tag == 3 || tag == 6 || tag == 7) && format->blockAlign > 0)
            return (juce::int64) (dataBytes / (juce::uint64) format->blockAlign);
        return factFrames;
    }

    // The chunks after a RIFF, RIFX, RF64 or BW64 file's 12-byte header. The 64-bit kinds give the
    // data chunk's real size in their ds64 chunk.
    Frames riffFrames (juce::InputStream& in, bool bigEndian, bool sixtyFour)
    {
        const auto u32 = [bigEndian] (const char* p) {
            return (juce::uint64) (bigEndian ? juce::ByteOrder::bigEndianInt (p)
                                             : juce::ByteOrder::littleEndianInt (p));
        };

        std::optional<WavFormat> format;
        Frames factFrames;
        std::optional<juce::uint64> ds64DataBytes;
        char header[8];
        while (readExactly (in, header, 8))
        {
            const auto size = u32 (header + 4);
            const auto body = in.getPosition();
            if (isId (header, "data"))
            {
                if (sixtyFour && size == 0xffffffff)
                    return ds64DataBytes ? wavFrames (format, *ds64DataBytes, factFrames) : Frames();
                return isOpenSize (size) ? Frames() : wavFrames (format, size, factFrames);
            }

            char bytes[40] {};
            if (! readExactly (in, bytes, (int) std::min (size, (juce::uint64) sizeof (bytes))))
                return {};
            if (isId (header, "fmt ") && size >= 16)
                format = readFormat (bytes, size, bigEndian);
            else if (isId (header, "fact") && size >= 4)
                factFrames = (juce::int64) u32 (bytes);
            else if (isId (header, "ds64") && size >= 16)
                ds64DataBytes = (juce::uint64) juce::ByteOrder::littleEndianInt64 (bytes + 8);

            if (! in.setPosition (body + (juce::int64) (size + (size & 1))))
                return {};
        }
        return {};
    }

    // Wave64 names its chunks by GUIDs whose first four bytes are RIFF's ids; sizes are 64-bit and
    // count the 24-byte chunk header, and chunks start on 8-byte boundaries.
    Frames wave64Frames (juce::InputStream& in)
    {
        static constexpr unsigned char guidTail[12] = { 0xf3, 0xac, 0xd3, 0x11, 0x8c, 0xd1,
                                                        0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a };
        std::optional<WavFormat> format;
        Frames factFrames;
        char header[24];
        while (readExactly (in, header, 24))
        {
            const auto size = (juce::uint64) juce::ByteOrder::littleEndianInt64 (header + 16);
            if (size < 24)
                return {};
            const auto start = in.getPosition() - 24;
            const bool known = std::memcmp (header + 4, guidTail, sizeof (guidTail)) == 0;
            if (known && isId (header, "data"))
                return wavFrames (format, size - 24, factFrames);

            char bytes[40] {};
            if (! readExactly (in, bytes, (int) std::min (size - 24, (juce::uint64) sizeof (bytes))))
                return {};
            if (known && isId (header, "fmt ") && size - 24 >= 16)
                format = readFormat (bytes, size - 24, false);
            else if (known && isId (header, "fact") && size - 24 >= 4)
                factFrames = (juce::int64) juce::ByteOrder::littleEndianInt (bytes);

            if (! in.setPosition (start + (juce::int64) ((size + 7) & ~(juce::uint64) 7)))
                return {};
        }
        return {};
    }

    // The COMM chunk's frame count, wherever it stands among the chunks.
    Frames aiffFrames (juce::InputStream& in)
    {
        char header[8];
        while (readExactly (in, header, 8))
        {
            const auto size = (juce::uint64) juce::ByteOrder::bigEndianInt (header + 4);
            const auto body = in.getPosition();
            if (isId (header, "COMM"))
            {
                char comm[6];
                if (size < 6 || ! readExactly (in, comm, 6))
                    return {};
                const auto frames = (juce::uint64) juce::ByteOrder::bigEndianInt (comm + 2);
                return isOpenSize (frames) ? Frames() : Frames ((juce::int64) frames);
            }
            if (! in.setPosition (body + (juce::int64) (size + (size & 1))))
                return {};
        }
        return {};
    }
} // namespace

std::optional<juce::int64> headerPromisedFrames (juce::InputStream& in)
{
    char start[40];
    if (! in.setPosition (0) || ! readExactly (in, start, 12))
        return {};

    if (isId (start + 8, "WAVE"))
    {
        if (isId (start, "RIFF"))
            return riffFrames (in, false, false);
        if (isId (start, "RIFX"))
            return riffFrames (in, true, false);
        if (isId (start, "RF64") || isId (start, "BW64"))
            return riffFrames (in, false, true);
    }
    if (isId (start, "FORM") && (isId (start + 8, "AIFF") || isId (start + 8, "AIFC")))
        return aiffFrames (in);
    if (isId (start, "riff") && readExactly (in, start + 12, 28) && isId (start + 24, "wave"))
        return wave64Frames (in);
    return {};
}

} // namespace kelderwick::cli
