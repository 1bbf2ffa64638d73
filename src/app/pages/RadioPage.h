#pragma once

// The "Радиоканал" page: the channel check speed, and the check period and the two
// transmission counts, each field with its spin buttons.

#include "app/pages/DescribedSetting.h"

#include "model/ProgramState.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace kv717app {

class SpinButtons;

class RadioPage : public QWidget {
    Q_OBJECT
public:
    /// The page with its controls; edits go into the state's image at once.
    explicit RadioPage(kv717::ProgramState &state, QWidget *parent = nullptr);

    /// The period and the two counts from the image, each stored back by its field's rule.
    void ShowRadioFigures();
    /// The check speed from the image; the period is usable only with the quick check.
    void ShowCheckSpeed();
    /// Shows the check speed group, which only some models have.
    void ShowCheckGroup();

    // The handlers of the page's controls.
    /// A text that is no number falls back to the model's factory figure.
    void RadioCheckBoxChange();
    /// Leaving the period field raises a period below the least to it.
    void RadioCheckBoxExit();
    void AlarmTxQuantChange();
    void ChangeTxQuantChange();
    void QuickRCheckClick();
    void SlowRCheckClick();

protected:
    /// Runs RadioCheckBoxExit when the period field loses the focus.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void TxCountChange(QLineEdit *field, const DescribedSetting &count);
    void ShowSpinPosition(SpinButtons *spin, int value);
    void SetChannelPeriodEnabled(bool enabled);
    /// The model shown, or the first catalogue row before any is chosen.
    const kv717::DeviceModel &ShownModel() const;

    kv717::ProgramState &m_state;
    const DescribedSetting m_alarmCount;
    const DescribedSetting m_changeCount;
    const DescribedSetting m_checkSpeed;
    QGroupBox *RadioCheckGroup = nullptr;
    QRadioButton *QuickRCheck = nullptr;
    QRadioButton *SlowRCheck = nullptr;
    QLabel *Label9 = nullptr;
    QLabel *Label10 = nullptr;
    QLineEdit *RadioCheckBox = nullptr;
    QLineEdit *AlarmTxQuant = nullptr;
    QLineEdit *ChangeTxQuant = nullptr;
    SpinButtons *RadioCheckSpin = nullptr;
    SpinButtons *AlarmTxQuantSpin = nullptr;
    SpinButtons *ChangeTxQuantSpin = nullptr;
};

} // namespace kv717app
