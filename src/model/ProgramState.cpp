/*
 * Looks device models up in the catalogue by id and puts a model's default image into the program
 * state.
 */
#include "model/ProgramState.h"

#include "model/DeviceCatalogue.h"

#include <algorithm>

namespace kv717 {

const DeviceModel *ProgramState::Model() const { return FindModel(CurrentDevice); }

bool LoadDefaultImage(ProgramState &state, const QString &id)
{
    const DeviceModel *model = FindModel(id);
    if (!model)
        return false;
    state.CurrentDevice = model->Id();
    state.ImageSize = model->imageSize;
    // This writes straight into TxFrame, over the image bytes of any frame held there.
    std::copy(model->defaultImage.begin(), model->defaultImage.end(), state.ConfigImage());
    return true;
}

} // namespace kv717
