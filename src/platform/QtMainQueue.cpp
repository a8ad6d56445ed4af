/*
 * Queues work as an event for context_, so async() never runs it inline.
 */
#include "QtMainQueue.h"

#include <QMetaObject>

namespace larchwell {

void QtMainQueue::async(std::function<void()> work) {
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

} // namespace larchwell
