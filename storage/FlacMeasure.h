#pragma once

#include "storage/GuardedAudioReader.h"

/** Measures a FLAC file's audio with libFLAC, whose decoder says where a stream breaks (lost
    sync, a damaged header, a checksum that does not match, the end of the bytes before the count
    STREAMINFO gives): JUCE's FLAC reader gives silence wherever its decoder stops, so what it
    gives past a break is no part of the file. */
class FlacMeasure
{
public:
    /** Decodes the file strictly forwards until upTo samples are past or it ends or breaks:
        the audio decoded cleanly is its length; declared is STREAMINFO's count (-1 when it gives
        none); a break before that count ends the audio there and is told as breaksOff. A
        STREAMINFO whose rate, channels or bits the program does not read refuses the file
        before anything is decoded. */
    static juce::Result measure (const juce::File& file, juce::int64 upTo, GuardedAudioReader::Extent& extent);
};
