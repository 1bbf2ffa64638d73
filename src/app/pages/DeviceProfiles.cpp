#include "app/pages/DeviceProfiles.h"

#include "model/ImageLayout.h"

namespace kv717app {
namespace {

using kv717::ExpanderRole;
using kv717::Family;
using kv717::LoopSet;

void ShapeLoops(DeviceProfile &profile, LoopSet loops)
{
    switch (loops) {
    case LoopSet::Panel8:
        profile.loopsPage = profile.loopListEnabled = true;
        profile.loopRows = Visibility::Show;
        profile.row7Top = LoopRowTop(7);
        profile.row8Top = LoopRowTop(8);
        return;
    case LoopSet::Q2Pair:
        // Only rows 7 and 8 carry the two loops; they take the places of the loops they are shown as.
        profile.loopsPage = profile.loopListEnabled = true;
        profile.loopRows = Visibility::Hide;
        profile.row7Top = LoopRowTop(7 - kv717::layout::Q2FirstPanelLoop + 1);
        profile.row8Top = LoopRowTop(8 - kv717::layout::Q2FirstPanelLoop + 1);
        profile.pairTypeLists = true;
        return;
    case LoopSet::None:
        profile.frontPage = Page::Radio;
        return;
    }
}

void ShapeExpanders(DeviceProfile &profile, ExpanderRole expanders)
{
    switch (expanders) {
    case ExpanderRole::Zone:
        profile.zoneSwitch = true;
        return;
    case ExpanderRole::Partition:
        profile.partitionsPage = true;
        return;
    case ExpanderRole::Carried:
    case ExpanderRole::None:
        return;
    }
}

void ShapeFamily(DeviceProfile &profile, Family family)
{
    switch (family) {
    case Family::EightLoop:
        return;
    case Family::Transmitter:
        // The transmitters keep their figures out of sight and offer the channel check instead.
        profile.radioPage = profile.inputsPage = true;
        profile.hideRadioFigures = profile.showRadioCheckGroup = true;
        return;
    }
}

} // namespace

DeviceProfile ProfileOf(const kv717::DeviceModel &model)
{
    // Every model's shape follows from its traits; no model differs from them.
    DeviceProfile profile;
    ShapeLoops(profile, model.loops);
    ShapeExpanders(profile, model.expanders);
    ShapeFamily(profile, model.family);
    // Rows 1 to 6 offer the power reset only in a zone expander's view; with zone expanders
    // the loop view hides and shows them itself.
    profile.hideFireBoxes1to6 = profile.loopsPage && !model.HasZoneExpanderArea();
    return profile;
}

const quint8 *FactoryImageOf(const kv717::DeviceModel *model)
{
    return (model ? *model : kv717::DeviceCatalogue().front()).defaultImage.data();
}

} // namespace kv717app
