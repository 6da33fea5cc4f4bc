/*
 * Runs the two half-band stages that make up the four-times oversampler. Each stage designs its up
 * and down filters with JUCE's equiripple half-band method, and initProcessing sizes each stage's
 * buffer and rings and works out the latency. processSamplesUp runs stage 0 from the host input
 * into its own buffer, then stage 1 from that buffer into stage 1's buffer, and returns a view of
 * stage 1's buffer. processSamplesDown runs stage 1's buffer back into stage 0's buffer, runs
 * stage 0 into the caller's block, and then applies the Thiran fractional delay.
 */
#include "HalfBandOversampler.h"

#include <cmath>

namespace
{
// The filters JUCE's maximum-quality equiripple oversampling designs for its first and second
// stages: transition widths and stopband levels, going up and coming down.
constexpr float firstStage[4] = {0.10f * 0.5f, -90.0f, 0.12f * 0.5f, -75.0f};
// The second stage doubles the first stage's transition widths and relaxes each stopband by 10 dB.
constexpr float secondStage[4] = {0.10f, -90.0f + 10.0f, 0.12f, -75.0f + 10.0f};

juce::dsp::FIR::Coefficients<float> halfBandFilter(float transitionWidth, float stopbandDb)
{
    // Dereferencing the designed coefficients copies them into a value that each stage owns.
    return *juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod(transitionWidth, stopbandDb);
}

size_t tapCount(const juce::dsp::FIR::Coefficients<float>& coefficients)
{
    return coefficients.getFilterOrder() + 1;
}
} // namespace

HalfBandOversampler::Stage::Stage(float transitionWidthUp, float stopbandUp, float transitionWidthDown,
                                  float stopbandDown)
    : coefficientsUp(halfBandFilter(transitionWidthUp, stopbandUp)),
      coefficientsDown(halfBandFilter(transitionWidthDown, stopbandDown))
{
    // A half-band filter has an odd number of taps, and every second one is zero but the middle:
    // JUCE's state then only ever holds samples at even positions.
    jassert(tapCount(coefficientsUp) % 2 == 1 && tapCount(coefficientsDown) % 2 == 1);
}

void HalfBandOversampler::Stage::prepare(size_t maximumInputSamples)
{
    // One stage's output is twice its input; stage 1 is prepared with twice the host maximum, so
    // its buffer holds four times the host chunk.
    buffer.setSize(2, static_cast<int>(maximumInputSamples * 2), false, false, true);
    // For example, with 19 taps this is 10 entries: the even-k loop reads window[0..4] and
    // window[5..9], and the middle tap reads window[4].
    historyUpSize = (tapCount(coefficientsUp) + 1) / 2;
    historyDownSize = (tapCount(coefficientsDown) + 1) / 2;
    // Double length, so a window of historyUpSize entries starting at any position stays inside
    // the vector.
    historyUp.assign(2 * historyUpSize, Lanes{});
    historyDown.assign(2 * historyDownSize, Lanes{});
    // With 19 taps this is 5 entries. Each odd input is read back 5 outputs after it was stored,
    // because a position is read, then overwritten, then moved back one.
    oddDown.assign(tapCount(coefficientsDown) / 4 + 1, Lanes{});
    reset();
}

void HalfBandOversampler::Stage::reset() noexcept
{
    buffer.clear();
    std::fill(historyUp.begin(), historyUp.end(), Lanes{});
    std::fill(historyDown.begin(), historyDown.end(), Lanes{});
    std::fill(oddDown.begin(), oddDown.end(), Lanes{});
    historyUpPos = historyDownPos = oddDownPos = 0;
}

float HalfBandOversampler::Stage::getLatencyInSamples() const noexcept
{
    // Half the summed orders, in this stage's higher-rate samples; initProcessing divides this by
    // the stage's rate factor.
    return static_cast<float>(coefficientsUp.getFilterOrder() + coefficientsDown.getFilterOrder()) * 0.5f;
}

void HalfBandOversampler::Stage::up(const float* const* input, size_t count) noexcept
{
    const float* fir = coefficientsUp.getRawCoefficients();
    const size_t n = tapCount(coefficientsUp);
    const size_t half = n / 2;
    const size_t newest = historyUpSize - 1; // JUCE's state position n - 1, as a history index
    float* left = buffer.getWritePointer(0);
    float* right = buffer.getWritePointer(1);

    for (size_t i = 0; i < count; ++i)
    {
        // The ring runs backwards: window[a] is the input of a samples ago.
        historyUpPos = historyUpPos == 0 ? historyUpSize - 1 : historyUpPos - 1;
        // The factor 2 restores the level lost to the zeros that upsampling interleaves between
        // the input samples.
        const Lanes x = 2.0f * stereoLanes(input[0][i], input[1][i]);
        historyUp[historyUpPos] = historyUp[historyUpPos + historyUpSize] = x;
        const Lanes* window = historyUp.data() + historyUpPos;

        // JUCE's buf[k] is the input of newest - k/2 samples ago, and buf[n - k - 1] that of
        // k/2 samples ago; the sum runs over even k in JUCE's order.
        Lanes out{};
        // Symmetric taps are paired, and only even k contribute, since the half-band's odd taps
        // are zero apart from the middle one.
        for (size_t k = 0; k < half; k += 2)
            out += (window[newest - k / 2] + window[k / 2]) * fir[k];

        // JUCE's buf[half + 1], which holds a sample only at an even position.
        const Lanes middle = (half + 1) % 2 == 0 ? window[newest - (half + 1) / 2] : Lanes{};
        const Lanes odd = middle * fir[half];

        // Even outputs come from the symmetric sum and odd outputs from the middle tap alone.
        left[2 * i] = out[0];
        right[2 * i] = out[1];
        left[2 * i + 1] = odd[0];
        right[2 * i + 1] = odd[1];
    }
}

void HalfBandOversampler::Stage::down(float* const* output, size_t count) noexcept
{
    const float* fir = coefficientsDown.getRawCoefficients();
    const size_t n = tapCount(coefficientsDown);
    const size_t half = n / 2;
    const size_t newest = historyDownSize - 1;
    const size_t oddSize = oddDown.size();
    const float* left = buffer.getReadPointer(0);
    const float* right = buffer.getReadPointer(1);

    for (size_t i = 0; i < count; ++i)
    {
        historyDownPos = historyDownPos == 0 ? historyDownSize - 1 : historyDownPos - 1;
        const Lanes even = stereoLanes(left[2 * i], right[2 * i]);
        historyDown[historyDownPos] = historyDown[historyDownPos + historyDownSize] = even;
        const Lanes* window = historyDown.data() + historyDownPos;

        Lanes out{};
        for (size_t k = 0; k < half; k += 2)
            out += (window[newest - k / 2] + window[k / 2]) * fir[k];

        // The stored odd sample is read before this output's odd input overwrites its slot.
        out += oddDown[oddDownPos] * fir[half];
        oddDown[oddDownPos] = stereoLanes(left[2 * i + 1], right[2 * i + 1]);

        output[0][i] = out[0];
        output[1][i] = out[1];
        oddDownPos = oddDownPos == 0 ? oddSize - 1 : oddDownPos - 1;
    }
}

HalfBandOversampler::HalfBandOversampler()
    : stages{Stage(firstStage[0], firstStage[1], firstStage[2], firstStage[3]),
             Stage(secondStage[0], secondStage[1], secondStage[2], secondStage[3])}
{
}

void HalfBandOversampler::initProcessing(size_t maximumNumberOfSamplesBeforeOversampling)
{
    stages[0].prepare(maximumNumberOfSamplesBeforeOversampling);
    // Stage 1 receives stage 0's doubled output.
    stages[1].prepare(maximumNumberOfSamplesBeforeOversampling * 2);

    delay.prepare({0.0, static_cast<juce::uint32>(maximumNumberOfSamplesBeforeOversampling), 2});

    // JUCE's arithmetic for the latency and the fractional delay that makes it whole.
    uncompensatedLatency = 0.0f;
    size_t order = 1;
    for (const auto& stage : stages)
    {
        order *= 2;
        // Each stage's latency is divided by its rate factor (2 for stage 0, 4 for stage 1), which
        // gives the total in host samples.
        uncompensatedLatency += stage.getLatencyInSamples() / static_cast<float>(order);
    }
    // For example, 7.3 gives 0.7, which is kept, for a total of 8.0; 7.6 gives 0.4, which becomes
    // 1.4, for 9.0; 7.0 gives 1.0, which becomes 0. The delay is therefore either 0 or in [0.618,
    // 1.618).
    fractionalDelay = 1.0f - (uncompensatedLatency - std::floor(uncompensatedLatency));
    if (juce::approximatelyEqual(fractionalDelay, 1.0f))
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;
    delay.setDelay(fractionalDelay);

    // Until this point, reset skips the stages, processSamplesUp returns an empty block, and
    // processSamplesDown does nothing.
    isReady = true;
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    if (isReady)
        for (auto& stage : stages)
            stage.reset();
    delay.reset();
}

juce::dsp::AudioBlock<float> HalfBandOversampler::processSamplesUp(
    const juce::dsp::AudioBlock<const float>& inputBlock) noexcept
{
    if (!isReady)
        return {};

    const auto count = inputBlock.getNumSamples();
    const float* const input[2] = {inputBlock.getChannelPointer(0), inputBlock.getChannelPointer(1)};
    stages[0].up(input, count);
    const float* const middle[2] = {stages[0].buffer.getReadPointer(0), stages[0].buffer.getReadPointer(1)};
    stages[1].up(middle, count * 2);
    // The stage buffer is sized for the largest chunk, so the view is cut to this chunk's
    // four-times length; the caller writes its output into stage 1's buffer through this view.
    return juce::dsp::AudioBlock<float>(stages[1].buffer).getSubBlock(0, count * 4);
}

void HalfBandOversampler::processSamplesDown(juce::dsp::AudioBlock<float>& outputBlock) noexcept
{
    if (!isReady)
        return;

    const auto count = outputBlock.getNumSamples();
    float* const middle[2] = {stages[0].buffer.getWritePointer(0), stages[0].buffer.getWritePointer(1)};
    // Reads whatever the caller left in stage 1's buffer through the block returned by
    // processSamplesUp.
    stages[1].down(middle, count * 2);
    float* const output[2] = {outputBlock.getChannelPointer(0), outputBlock.getChannelPointer(1)};
    stages[0].down(output, count);

    // A delay of zero, chosen when the latency is already whole, skips the Thiran line.
    if (fractionalDelay > 0.0f)
    {
        auto context = juce::dsp::ProcessContextReplacing<float>(outputBlock);
        delay.process(context);
    }
}
