/*
 * Plays the part of an audio driver with no hardware. open checks the request against the
 * configuration and sizes the buffers, and start prepares the callback and then installs it. Each
 * block, whether it comes from ClockThread or from processBlocks, runs renderOneBlock under
 * callbackLock. stop joins the clock thread before it clears the callback, so audioDeviceStopped
 * never overlaps a block, and close, the destructor and a simulated rate change all go through
 * stop.
 */
#include "platform/SimulatedAudioDevice.h"

// Runs renderOneBlock on its own thread until asked to exit; it is started only for the realTime
// and freeRunning clocks.
class SimulatedAudioDevice::ClockThread : public juce::Thread
{
public:
    explicit ClockThread (SimulatedAudioDevice& d) : juce::Thread ("Simulated audio clock"), device (d) {}

    void run() override
    {
        // Read once per thread start, so a new rate takes effect with the next start: 512 samples
        // at 48000 Hz gives about 10.67 ms.
        const auto blockMs = 1000.0 * device.currentBufferSize / device.currentRate;
        // Deadlines are added up from this start rather than from each wake-up, so the rounding in
        // sleep does not drift the average rate.
        auto nextDeadline = juce::Time::getMillisecondCounterHiRes();

        while (! threadShouldExit())
        {
            device.renderOneBlock();

            if (device.config.clock == Clock::realTime)
            {
                nextDeadline += blockMs;
                const auto now = juce::Time::getMillisecondCounterHiRes();

                // Sleeps until the deadline when early. When it is more than 20 blocks late (about
                // 213 ms at 10.67 ms a block), it restarts the schedule from now instead of
                // rendering the missed blocks back to back.
                if (nextDeadline > now)
                    juce::Thread::sleep (juce::jmax (0, (int) (nextDeadline - now)));
                else if (now - nextDeadline > 20.0 * blockMs)
                    nextDeadline = now; // fell far behind (debugger, loaded machine): do not burst
            }
            else
            {
                // Free-running: no pause, only a yield between blocks.
                juce::Thread::yield();
            }
        }
    }

private:
    SimulatedAudioDevice& device;
};

SimulatedAudioDevice::SimulatedAudioDevice (Config c)
    : juce::AudioIODevice (c.name, "Simulated"), config (std::move (c))
{
}

SimulatedAudioDevice::~SimulatedAudioDevice()
{
    // Goes through stop, so a running callback gets audioDeviceStopped before the device is gone.
    close();
}

juce::StringArray SimulatedAudioDevice::getOutputChannelNames() { return config.outputChannelNames; }
juce::StringArray SimulatedAudioDevice::getInputChannelNames() { return config.inputChannelNames; }
juce::Array<double> SimulatedAudioDevice::getAvailableSampleRates() { return config.sampleRates; }
juce::Array<int> SimulatedAudioDevice::getAvailableBufferSizes() { return config.bufferSizes; }
int SimulatedAudioDevice::getDefaultBufferSize() { return config.defaultBufferSize; }

juce::String SimulatedAudioDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                         double sampleRate, int bufferSizeSamples)
{
    close();
    lastError = {};

    // A rate of zero or less asks for the first configured rate; with no configured rates, the
    // contains check below fails.
    if (sampleRate <= 0.0 && ! config.sampleRates.isEmpty())
        sampleRate = config.sampleRates.getFirst();

    if (! config.sampleRates.contains (sampleRate))
    {
        lastError = "Sample rate " + juce::String (sampleRate) + " Hz is not supported by " + getName();
        return lastError;
    }

    if (bufferSizeSamples <= 0)
        bufferSizeSamples = config.defaultBufferSize;

    auto inputs = inputChannels;
    // Clears requested bits beyond the named inputs: with two names and a mask of 0b111, the
    // highest bit is 2, and setRange (2, 3, false) leaves 0b011.
    inputs.setRange (config.inputChannelNames.size(), juce::jmax (0, inputs.getHighestBit() + 1), false);

    // Counts only inputs that exist; a maxOpenInputs of -1 skips the check.
    if (config.maxOpenInputs >= 0 && inputs.countNumberOfSetBits() > config.maxOpenInputs)
    {
        lastError = getName() + " opens at most " + juce::String (config.maxOpenInputs) + " inputs at once";
        return lastError;
    }

    activeInputs = inputs;
    activeOutputs = outputChannels;
    activeOutputs.setRange (config.outputChannelNames.size(), juce::jmax (0, activeOutputs.getHighestBit() + 1), false);

    currentRate = sampleRate;
    currentBufferSize = bufferSizeSamples;
    // At least one channel each, so the pointer arrays handed to the callback exist even with no
    // active channels.
    inputBuffer.setSize (juce::jmax (1, activeInputs.countNumberOfSetBits()), bufferSizeSamples);
    outputBuffer.setSize (juce::jmax (1, activeOutputs.countNumberOfSetBits()), bufferSizeSamples);
    samplePosition = 0;
    callbackCount = 0;
    opened = true;
    return {};
}

void SimulatedAudioDevice::close()
{
    stop();
    opened = false;
}

bool SimulatedAudioDevice::isOpen() { return opened; }

void SimulatedAudioDevice::start (juce::AudioIODeviceCallback* callback)
{
    // A closed device or a null callback is ignored, and any running callback stays in place.
    if (! opened || callback == nullptr)
        return;

    // A replaced callback is told it stopped, and the new one is prepared before it is installed,
    // so no block reaches it unprepared.
    stop();
    callback->audioDeviceAboutToStart (this);

    {
        const juce::ScopedLock sl (callbackLock);
        currentCallback = callback;
    }

    startClock();
}

void SimulatedAudioDevice::stop()
{
    // Joins the clock thread before clearing the callback; audioDeviceStopped then runs without
    // callbackLock held.
    stopClock();

    juce::AudioIODeviceCallback* previous = nullptr;
    {
        const juce::ScopedLock sl (callbackLock);
        previous = std::exchange (currentCallback, nullptr);
    }

    if (previous != nullptr)
        previous->audioDeviceStopped();
}

bool SimulatedAudioDevice::isPlaying()
{
    const juce::ScopedLock sl (callbackLock);
    return currentCallback != nullptr;
}

juce::String SimulatedAudioDevice::getLastError() { return lastError; }
int SimulatedAudioDevice::getCurrentBufferSizeSamples() { return currentBufferSize; }
double SimulatedAudioDevice::getCurrentSampleRate() { return currentRate; }
int SimulatedAudioDevice::getCurrentBitDepth() { return 32; }
juce::BigInteger SimulatedAudioDevice::getActiveOutputChannels() const { return activeOutputs; }
juce::BigInteger SimulatedAudioDevice::getActiveInputChannels() const { return activeInputs; }
int SimulatedAudioDevice::getOutputLatencyInSamples() { return 0; }
int SimulatedAudioDevice::getInputLatencyInSamples() { return 0; }

int SimulatedAudioDevice::processBlocks (int numBlocks)
{
    // Renders only while a callback is installed; with none it reports 0.
    if (! isPlaying())
        return 0;

    for (int i = 0; i < numBlocks; ++i)
        renderOneBlock();

    return numBlocks;
}

void SimulatedAudioDevice::simulateSampleRateChange (double newSampleRate)
{
    juce::AudioIODeviceCallback* callback = nullptr;
    {
        const juce::ScopedLock sl (callbackLock);
        callback = currentCallback;
    }

    // Not playing: the rate is only recorded and is used by the next start.
    if (callback == nullptr)
    {
        currentRate = newSampleRate;
        return;
    }

    // The restart gives the callback audioDeviceStopped and then audioDeviceAboutToStart, and the
    // new clock thread takes its block length from the new rate.
    stop();
    currentRate = newSampleRate;
    start (callback);
}

void SimulatedAudioDevice::renderOneBlock()
{
    // Held through the whole callback, so start and stop wait for a block in progress to finish.
    const juce::ScopedLock sl (callbackLock);

    if (currentCallback == nullptr)
        return;

    const int numInputs = activeInputs.countNumberOfSetBits();
    const int numOutputs = activeOutputs.countNumberOfSetBits();
    inputBuffer.clear();
    outputBuffer.clear();

    if (config.inputGenerator && numInputs > 0)
        config.inputGenerator (inputBuffer.getArrayOfWritePointers(), numInputs, currentBufferSize, samplePosition);

    const juce::AudioIODeviceCallbackContext context;
    currentCallback->audioDeviceIOCallbackWithContext (inputBuffer.getArrayOfReadPointers(), numInputs,
                                                       outputBuffer.getArrayOfWritePointers(), numOutputs,
                                                       currentBufferSize, context);

    if (config.outputObserver)
        config.outputObserver (outputBuffer.getArrayOfReadPointers(), numOutputs, currentBufferSize);

    // Passed to the generator as firstSample: after three 512-sample blocks, the next block starts
    // at 1536.
    samplePosition += currentBufferSize;
    ++callbackCount;
}

void SimulatedAudioDevice::startClock()
{
    if (config.clock == Clock::manual)
        return;

    clockThread = std::make_unique<ClockThread> (*this);
    clockThread->startThread (juce::Thread::Priority::highest);
}

void SimulatedAudioDevice::stopClock()
{
    if (clockThread != nullptr)
    {
        // Waits up to two seconds for run to return.
        clockThread->stopThread (2000);
        clockThread.reset();
    }
}
