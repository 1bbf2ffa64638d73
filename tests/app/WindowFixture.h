#pragma once

// Helpers shared by the window tests: settings set up the way a user's store would hold
// them, controls found by object name, and choices made the way the user makes them.

#include "app/dialogs/MessageBox.h"
#include "app/shell/Form1.h"

#include "documents/ConfigFile.h"
#include "model/DeviceCatalogue.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QSettings>
#include <QTest>

#include <memory>
#include <vector>

namespace fixture {

/// Replaces the whole settings store (within the test's own config folder) by these values.
inline void SetSettings(const QList<QPair<QString, QString>> &values)
{
    QSettings store(QStringLiteral("Merovata"), QStringLiteral("ProgKV717"));
    store.clear();
    for (const auto &[name, value] : values)
        store.setValue(name, value);
    store.sync();
}

/// The stored value of a setting, or a null string when there is none.
inline QString Setting(const QString &name)
{
    QSettings store(QStringLiteral("Merovata"), QStringLiteral("ProgKV717"));
    return store.contains(name) ? store.value(name).toString() : QString();
}

/// A fresh window after start-up with the given settings.
inline std::unique_ptr<TForm1> StartWindow(const QList<QPair<QString, QString>> &settings = {})
{
    SetSettings(settings);
    return std::make_unique<TForm1>();
}

/// A control of the window by object name; the test stops when there is none.
template <class T>
T *Find(const QObject *window, const QString &name)
{
    T *control = window->findChild<T *>(name);
    if (!control)
        qFatal("no control %s", qPrintable(name));
    return control;
}

template <class T>
T *Find(const QObject *window, const char *prefix, int number)
{
    return Find<T>(window, QString::fromLatin1(prefix) + QString::number(number));
}

/// Picks the item with this text in a drop-down as the user does; false when the box
/// has no such item or cannot be used.
inline bool Choose(QComboBox *box, const QString &text)
{
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0 || !box->isEnabled())
        return false;
    box->setCurrentIndex(index);
    emit box->activated(index);
    return true;
}

/// Picks a model in the model list.
inline bool ChooseModel(TForm1 &window, const QString &id)
{
    const kv717::DeviceModel *model = kv717::FindModel(id);
    return model && Choose(Find<QComboBox>(&window, "DeviceTypeList"), model->Caption());
}

/// Clicks a button, check box or radio button; false when it cannot be clicked.
inline bool Click(QAbstractButton *button)
{
    if (!button->isEnabled())
        return false;
    button->click();
    return true;
}

/// The image bytes of the current model.
inline QByteArray ImageBytes(const TForm1 &window)
{
    const kv717::ProgramState &state = window.State();
    return QByteArray(reinterpret_cast<const char *>(state.ConfigImage()), state.ImageSize);
}

/// The image a configuration file holds; empty when the file is refused.
inline QByteArray FileImage(const QString &path)
{
    kv717::ProgramState state;
    const kv717::ConfigFileReadResult read = kv717::ReadConfigFile(path, state);
    if (!read.ok)
        return {};
    return QByteArray(reinterpret_cast<const char *>(state.ConfigImage()),
                      kv717::DeviceCatalogue()[read.modelIndex].imageSize);
}

/// Offsets at which two images differ.
inline QList<int> Differences(const QByteArray &before, const QByteArray &after)
{
    QList<int> offsets;
    for (int i = 0; i < std::max(before.size(), after.size()); ++i) {
        if (i >= before.size() || i >= after.size() || before[i] != after[i])
            offsets << i;
    }
    return offsets;
}

/// Collects the messages the window shows instead of showing boxes, while it lives.
class MessageCatcher {
public:
    MessageCatcher()
    {
        kv717app::SetMessageHook([this](const kv717::UserMessage &message) { messages.push_back(message); });
    }
    ~MessageCatcher() { kv717app::SetMessageHook({}); }
    MessageCatcher(const MessageCatcher &) = delete;
    MessageCatcher &operator=(const MessageCatcher &) = delete;

    std::vector<kv717::UserMessage> messages;
};

/// While it lives, answers every question with its last button ("Закрыть", "Отмена"),
/// keeping the question with the catcher's messages.
class QuestionCloser {
public:
    explicit QuestionCloser(MessageCatcher &boxes)
    {
        kv717app::SetQuestionHook([&boxes](const kv717::UserMessage &message, const QStringList &buttons) {
            boxes.messages.push_back(message);
            return int(buttons.size()) - 1;
        });
    }
    ~QuestionCloser() { kv717app::SetQuestionHook({}); }
    QuestionCloser(const QuestionCloser &) = delete;
    QuestionCloser &operator=(const QuestionCloser &) = delete;
};

/// Timings short enough for tests that wait for give-ups.
constexpr kv717::ExchangeTimings Shortened{.writeAttempt = 400, .readAttempt = 300, .collect = 100, .blinkStep = 50};

/// The window's title before the file part.
inline const QString Title = QStringLiteral("Программатор KV-717 v. 1.1");

} // namespace fixture
