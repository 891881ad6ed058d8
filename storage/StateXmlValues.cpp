/*
 * Implements the guarded readers. Each one tests that the attribute is present, reads it wide, as
 * int64 or double, and only then narrows or limits it. Damaged text therefore lands on a fallback
 * or a bound instead of a wrapped or infinite value.
 */
#include "storage/StateXmlValues.h"

#include "engine/ParameterIds.h"

#include <cmath>

namespace StateXmlValues
{
namespace
{
    /** The attribute's integer, read wide so that an overlong number saturates instead of
        wrapping into a small one. */
    juce::int64 readWideInt (const juce::XmlElement& xml, const juce::String& name)
    {
        // Text with no leading digits reads as 0, which then passes through the same clamp or
        // range test.
        return xml.getStringAttribute (name).getLargeIntValue();
    }
} // namespace

const juce::XmlElement* findChild (const juce::XmlElement& parent, const juce::String& tag) noexcept
{
    // The first match in child order wins; later children with the same tag are ignored.
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

juce::XmlElement* findChild (juce::XmlElement& parent, const juce::String& tag) noexcept
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

float readReal (const juce::XmlElement& xml, const juce::String& name, float fallback, float low, float high)
{
    if (! xml.hasAttribute (name))
        return fallback;

    // Reading as double lets "1e300" be caught as beyond float range before a cast would turn it
    // into infinity; the fallback is then limited like any value.
    const auto wide = xml.getDoubleAttribute (name, (double)fallback);
    const auto value =
        std::isfinite (wide) && std::abs (wide) <= (double)std::numeric_limits<float>::max() ? (float)wide : fallback;

    return juce::jlimit (low, high, value);
}

int dropNonFiniteParameterValues (juce::XmlElement& state)
{
    int dropped = 0;

    for (auto* parameter : state.getChildWithTagNameIterator (ParameterIds::PARAM))
    {
        // Only present but non-finite values go; missing ones are left for the default anyway.
        if (parameter->hasAttribute (ParameterIds::paramValue) &&
            ! std::isfinite (parameter->getDoubleAttribute (ParameterIds::paramValue)))
        {
            parameter->removeAttribute (ParameterIds::paramValue);
            ++dropped;
        }
    }

    return dropped;
}

int readClampedInt (const juce::XmlElement& xml, const juce::String& name, int fallback, int low, int high)
{
    if (! xml.hasAttribute (name))
        return fallback;

    // "99999999999" with a range of 0 to 127 gives 127 instead of wrapping.
    return (int)juce::jlimit ((juce::int64)low, (juce::int64)high, readWideInt (xml, name));
}

int readCodeOrFallback (const juce::XmlElement& xml, const juce::String& name, int fallback, int low, int high)
{
    if (! xml.hasAttribute (name))
        return fallback;

    const auto value = readWideInt (xml, name);
    // Out of range gives the fallback, not the nearest bound: 9 with a range of 0 to 7 gives
    // fallback.
    return value >= low && value <= high ? (int)value : fallback;
}

void writeReal (juce::XmlElement& xml, const juce::String& name, float value)
{
    xml.setAttribute (name, (double)value);
}

bool decodeMemoryBlock (const juce::String& text, juce::MemoryBlock& result)
{
    result.reset();

    const auto dot = text.indexOfChar ('.');

    // A missing dot or an empty count before it fails.
    if (dot <= 0)
        return false;

    const auto count = text.substring (0, dot);

    // Twelve digits at most keeps getLargeIntValue well inside int64.
    if (! count.containsOnly ("0123456789") || count.length() > 12)
        return false;

    const auto numBytes = count.getLargeIntValue();
    const auto numChars = (juce::int64) (text.length() - dot - 1);

    // Each character carries six bits: a count the text cannot fill is damage, not data.
    if (numBytes > numChars * 6 / 8)
        return false;

    if (! result.fromBase64Encoding (text))
    {
        // Clears any partial decode, so a failure always leaves the block empty.
        result.reset();
        return false;
    }

    return true;
}
} // namespace StateXmlValues
