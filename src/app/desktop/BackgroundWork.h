#pragma once

// Work that may wait on a network runs in a thread of its own, so the window, its
// Read and Write and its series go on; its result comes back in the window's thread.

#include <QObject>
#include <QPointer>
#include <QThread>

#include <functional>
#include <memory>

namespace kv717app {

/// Runs work in a new thread and hands its result to done in receiver's thread,
/// unless receiver is gone by then. The thread is returned to wait for at the end.
template <class Result>
QPointer<QThread> RunInBackground(QObject *receiver, std::function<Result()> work,
                                  std::function<void(const Result &)> done)
{
    auto result = std::make_shared<Result>();
    QThread *thread = QThread::create([result, work = std::move(work)] { *result = work(); });
    QObject::connect(thread, &QThread::finished, receiver, [result, done = std::move(done)] { done(*result); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return thread;
}

} // namespace kv717app
