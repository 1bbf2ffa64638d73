#include "app/DeviceProfiles.h"

#include <array>

namespace kv717app {
namespace {

constexpr int Row7Top8Loop = 344;
constexpr int Row8Top8Loop = 376;
// On the 2-loop expander rows 7 and 8 take the places of rows 1 and 2.
constexpr int Row7TopPair = 152;
constexpr int Row8TopPair = 184;

using enum Visibility;

constexpr std::array<DeviceProfile, 6> Profiles = {{
    // id        loops  zones  radio  inputs parts  front         list   rows       row7          row8          hide64 hideFire pair   group
    {"KV717ZC8", true, true, false, false, false, Page::Loops, true, Show, Row7Top8Loop, Row8Top8Loop, false, false, false, false},
    {"KV717ZH8", true, false, false, false, true, Page::Loops, true, Show, Row7Top8Loop, Row8Top8Loop, false, true, false, false},
    {"KV717Q8", true, false, false, false, false, Page::Loops, true, Show, Row7Top8Loop, Row8Top8Loop, false, true, false, false},
    {"KV717Q2", true, false, false, false, false, Page::Loops, true, Hide, Row7TopPair, Row8TopPair, false, true, true, false},
    {"KV717LD", false, false, true, true, false, Page::Radio, false, Untouched, 0, 0, true, false, false, true},
    {"KV717LM", false, false, true, true, false, Page::Radio, false, Untouched, 0, 0, true, false, false, true},
}};

} // namespace

const DeviceProfile *FindProfile(const QString &id)
{
    for (const DeviceProfile &profile : Profiles) {
        if (id == QLatin1String(profile.id))
            return &profile;
    }
    return nullptr;
}

} // namespace kv717app
