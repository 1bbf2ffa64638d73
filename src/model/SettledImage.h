#pragma once

#include "model/ProgramState.h"

#include <QByteArray>
#include <QString>

namespace kv717 {

/// The image and its card as they stood right after the last load, save, read,
/// write or model selection; a state that differs from them holds edits no file
/// and no device has.
class SettledImage {
public:
    /// Takes the state's model, image and card as the settled ones.
    void Settle(const ProgramState &state);
    /// True when the state's model, image or card differs from the settled ones.
    bool Differs(const ProgramState &state) const;

private:
    QString m_model;
    QByteArray m_image;
    ObjectCard m_card;
};

} // namespace kv717
