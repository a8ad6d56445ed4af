#pragma once
// org.larchwell.Larchwell.Quota1 on the program's object: the quota the tray item shows as
// read-only properties, and PropertiesChanged naming those that changed, so that status bars
// and scripts follow it without polling.

#include "BusInterface.h"
#include "QuotaSummary.h"

#include <QDBusConnection>

namespace larchwell {

class QuotaService final : public BusInterface {
  public:
    QuotaService(QDBusConnection bus, QString objectPath);

    // What is shown now; a change is announced on the bus.
    void publish(const QuotaSummary& summary);

    QString name() const override;
    QString introspection() const override;
    QDBusMessage call(const QDBusMessage& message) override;
    QVariantMap properties() const override;

  private:
    QDBusConnection bus_;
    QString objectPath_;
    QuotaSummary summary_;
};

} // namespace larchwell
