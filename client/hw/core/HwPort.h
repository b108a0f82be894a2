#pragma once

namespace kelderwick::hw
{

// How hard a port works against aliasing: Standard is the unit's own sound; High may cost more
// and add latency.
enum class Quality
{
    standard,
    high
};

// The DSP of one unit as the framework drives it. A port is owned by one caller and used by
// one thread at a time; ports share nothing, so the processor's and the probes' ports run
// side by side without locks.
class Port
{
public:
    virtual ~Port() = default;

    // Allocates for blocks of up to maxBlockSize samples and clears all state.
    virtual void prepare (double sampleRate, int maxBlockSize) = 0;
    // When true, the processor applies the parameter values before the first prepare.
    virtual bool applyBeforePrepare() const { return false; }
    // Ready at a new rate; a larger block size than before must be accepted.
    virtual void reconfigure (double sampleRate, int maxBlockSize) = 0;
    // One normalised value per unit parameter, in the unit's order; effective from the next sample.
    virtual void apply (const float* values) = 0;
    // In place; right is null only for a port that takes mono. n may exceed the prepared size.
    virtual void process (float* left, float* right, int numSamples) = 0;
    // Clears the signal state.
    virtual void stop() = 0;
    virtual float gainReductionDb() const = 0;
    virtual float thresholdDb() const { return 0.0f; }
    // Of the quality last set.
    virtual int latencySamples() const = 0;
    // Effective from the next sample, with whatever crossfade the port needs to switch cleanly.
    virtual void setQuality (Quality) {}
    virtual void setReference (bool on) = 0;
    virtual bool isReference() const = 0;
    // How long the output goes on sounding after the input falls silent, at the running rate.
    virtual int tailSamples() const { return 0; }
};

} // namespace kelderwick::hw
