#pragma once

#include "model/ProgramState.h"

#include <QByteArray>
#include <QString>

namespace kv717 {

/// The image as it stood right after its last load, save, read, write or model
/// selection; an image that differs from it holds edits no file and no device has.
class SettledImage {
public:
    /// Takes the state's model and image as the settled ones.
    void Settle(const ProgramState &state);
    /// True when the state's model or image differs from the settled ones.
    bool Differs(const ProgramState &state) const;

private:
    QString m_model;
    QByteArray m_image;
};

} // namespace kv717
