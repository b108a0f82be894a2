#pragma once

#include <array>

namespace greylag
{

inline constexpr int kMaxRealTransform = 2048;

// The engine's transform of real signals, size N a power of two from 16 to kMaxRealTransform: an
// N/2-point complex transform on split arrays (radix 2, decimation in time) whose result is split
// into the bins of the real signal. Same sign convention as Transform128: forward e^(+i 2 pi / L),
// inverse e^(-i 2 pi / L) scaled by 1/N.
//
// Spectra are packed in N/2 bins: bin k (0 < k < N/2) at re[k], im[k]; the real bin 0 at re[0]
// and the real bin N/2 at im[0].
//
// The twiddles are fixed tables made once in double precision, so every machine transforms alike.
//
// A transform can run whole or in two halves of about equal work, one after the other with the
// same arguments (the first leaves its work in re and im); the halves give the same bits as the
// whole. A convolution spreads a long transform over two blocks this way.
enum class TransformPart
{
    whole,
    firstHalf,
    secondHalf
};

class RealTransform
{
public:
    RealTransform() noexcept;

    // x (size samples) to a packed spectrum in re and im (size / 2 each).
    void forward (const float* x, float* re, float* im, int size,
                  TransformPart part = TransformPart::whole) const noexcept;

    // The same for a signal whose second half is zeros: x holds its first size / 2 samples. The
    // same bits as forward, with less work.
    void forwardPadded (const float* x, float* re, float* im, int size,
                        TransformPart part = TransformPart::whole) const noexcept;

    // A packed spectrum (re and im are overwritten) to x (size samples); x is also the first
    // half's working space.
    void inverse (float* re, float* im, float* x, int size, TransformPart part = TransformPart::whole) const noexcept;

private:
    static constexpr int kMaxHalf = kMaxRealTransform / 2;

    // e^(+i 2 pi k / 2h) for k < h at index h - 1 + k, for every h = 1, 2, 4 ... kMaxHalf.
    std::array<float, kMaxRealTransform - 1> forwardRe {}, forwardIm {}, inverseIm {};
    std::array<unsigned short, kMaxHalf> bitReversed {};
};

// One shared instance, made on first use.
const RealTransform& realTransform() noexcept;

} // namespace greylag
