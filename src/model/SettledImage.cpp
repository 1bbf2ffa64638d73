/*
 * Keeps its own copy of a state's model, image bytes and card, and compares a later state with
 * that copy, so edits made in place in the state show as differences.
 */
#include "model/SettledImage.h"

#include <QByteArrayView>

namespace kv717 {

void SettledImage::Settle(const ProgramState &state)
{
    m_model = state.CurrentDevice;
    m_image = QByteArray(reinterpret_cast<const char *>(state.ConfigImage()), state.ImageSize);
    m_card = state.Card;
}

bool SettledImage::Differs(const ProgramState &state) const
{
    return state.CurrentDevice != m_model
           || QByteArrayView(reinterpret_cast<const char *>(state.ConfigImage()), state.ImageSize) != m_image
           || state.Card != m_card;
}

} // namespace kv717
