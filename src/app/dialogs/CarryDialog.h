#pragma once

// «Перенести на другой прибор»: the target model, then the report of what the
// configuration becomes there (carried, changed, dropped; dropped settings that
// were set on top), filterable, savable as a document.

#include "model/ModelCarry.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QTreeWidget;

namespace kv717app {

class CarryDialog : public QDialog {
public:
    /// Carries image and card of source; the target offered first is preferred (or the first other model).
    CarryDialog(const kv717::DeviceModel &source, const QByteArray &image, const kv717::ObjectCard &card,
                const kv717::DeviceModel *preferred, QWidget *parent);

    /// The carry to the chosen model.
    const kv717::CarriedConfiguration &Result() const { return m_result; }

private:
    void Carry();
    void Fill();
    void SaveReport();

    const kv717::DeviceModel &m_source;
    QByteArray m_image;
    kv717::ObjectCard m_card;
    kv717::CarriedConfiguration m_result;
    QComboBox *m_target = nullptr;
    QComboBox *m_filter = nullptr;
    QLabel *m_summary = nullptr;
    QTreeWidget *m_list = nullptr;
};

} // namespace kv717app
