#pragma once

// A window on a scripted port, with timings short enough to wait for give-ups.

#include "WindowFixture.h"

#include "FakePort.h"

#include <QAction>
#include <QPushButton>

namespace fixture {

struct WindowBench {
    kv717::test::FakePort port;  // outlives the window
    std::unique_ptr<TForm1> window;

    explicit WindowBench(const QString &model)
    {
        window = StartWindow({{QStringLiteral("devicetype"), model}});
        window->SetCommPort(&port);
        window->Exchange().setTimings(Shortened);
    }
    bool press(const char *button) { return Click(Find<QPushButton>(window.get(), button)); }
    bool idle() const { return !window->Exchange().isBusy() && !window->Exchange().isBlinking(); }
    void trigger(const char *action) { Find<QAction>(window.get(), QString::fromLatin1(action))->trigger(); }
    QWidget *widget(const char *name) const { return Find<QWidget>(window.get(), QString::fromLatin1(name)); }
};

} // namespace fixture
