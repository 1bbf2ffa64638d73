// The loop list report for any image of every model: every line ends with CR LF,
// and the text survives Windows-1251 unchanged (no character the code page lacks).

#include "FuzzInput.h"

#include "documents/Cp1251.h"
#include "documents/ShlfList.h"
#include "model/DeviceCatalogue.h"

#include <cstdlib>

using namespace kv717;
using namespace kv717::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const auto catalogue = DeviceCatalogue();
    const DeviceModel &model = catalogue[in.pick(int(catalogue.size()))];

    // Bytes behind the image are whatever the frame buffer held; the report must not read them.
    FrameCopy frame{};
    const QByteArray bytes = in.bytes(qsizetype(frame.size()));
    std::copy(bytes.cbegin(), bytes.cend(), frame.begin());

    const std::optional<QString> text = LoopListText(frame, model);
    if (model.loops == LoopSet::None) {
        if (text)
            std::abort();
        return 0;
    }
    if (!text || text->isEmpty() || !text->endsWith(QLatin1String("\r\n")))
        std::abort();
    if (text->count(QLatin1Char('\n')) != text->count(QLatin1String("\r\n"))
        || text->count(QLatin1Char('\r')) != text->count(QLatin1String("\r\n")))
        std::abort();
    if (FromCp1251(ToCp1251(*text)) != *text)
        std::abort();

    // The report reads only the image: what lies behind it changes nothing.
    FrameCopy other = frame;
    std::fill(other.begin() + layout::ImageInFrame + model.imageSize, other.end(), quint8(0xA5));
    if (LoopListText(other, model) != text)
        std::abort();
    return 0;
}
