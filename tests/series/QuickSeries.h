#pragma once

// Series timings quick enough for the simulator's bench, whose devices stay a second.

#include "series/SeriesLine.h"

namespace kv717::test {

inline SeriesTimings QuickSeries()
{
    SeriesTimings timings;
    timings.pollMs = 100;
    timings.otherFormMs = 150;
    timings.unplugSilenceMs = 900;
    timings.keepLimitMs = 300;
    timings.probe = {.answer = 500, .pause = 20};
    timings.exchange.writeAttempt = 500;
    timings.exchange.readAttempt = 400;
    timings.exchange.collect = 150;
    timings.exchange.blinkStep = 20;
    return timings;
}

} // namespace kv717::test
