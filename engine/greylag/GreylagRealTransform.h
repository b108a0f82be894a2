#pragma once

#include <array>

namespace greylag
{

inline constexpr int kMaxRealTransform = 2048;

// The one longer transform, which a convolution runs a step at a time over many blocks.
inline constexpr int kSteppedTransform = 4096;

// The engine's transform of real signals, size N a power of two from 16 to kMaxRealTransform: an
// N/2-point complex transform on split arrays (radix 2; forward by decimation in frequency, inverse
// by decimation in time) whose result is split into the bins of the real signal. Same sign
// convention as Transform128: forward e^(+i 2 pi / L), inverse e^(-i 2 pi / L) scaled by 1/N.
//
// Spectra are packed in N/2 bins in bit-reversed order, which the transforms give and take
// without reordering (products of spectra do not mind the order): bin k (0 < k < N/2) at
// re[p], im[p] with p = positionOfBin (k, N); the real bin 0 at re[0] and the real bin N/2 at im[0].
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

    // A packed spectrum (re and im are overwritten) to x (size samples), which the first half
    // leaves alone.
    void inverse (float* re, float* im, float* x, int size, TransformPart part = TransformPart::whole) const noexcept;

    // Where bin k of a transform of this size lies in re and im.
    static int positionOfBin (int bin, int size) noexcept;

    // The transform of kSteppedTransform points in steps of about equal work, each with the same
    // arguments, in place. The forward one takes a signal of kSteppedTransform / 2 samples and as
    // many zeros, its even samples in re[0 .. kSteppedTransform / 4) and its odd ones in
    // im[0 .. kSteppedTransform / 4), and leaves the spectrum forwardPadded would give. The inverse
    // one takes a packed spectrum and its last step adds the signal to a ring of ringSize samples
    // from position start, leaving re and im zero.
    static constexpr int kForwardSteps = 13;
    static constexpr int kInverseSteps = 14;
    void forwardStep (float* re, float* im, int step) const noexcept;
    void inverseStep (float* re, float* im, int step, float* ring, int ringSize, int start) const noexcept;

private:
    static constexpr int kMaxHalf = kSteppedTransform / 2;

    // e^(+i 2 pi k / 2h) for k < h at index h - 1 + k, for every h = 1, 2, 4 ... kMaxHalf; the
    // split tables hold the same for the bin at position k instead.
    std::array<float, kSteppedTransform - 1> forwardRe {}, forwardIm {}, inverseIm {}, splitRe {}, splitIm {};
};

// One shared instance, made on first use.
const RealTransform& realTransform() noexcept;

} // namespace greylag
