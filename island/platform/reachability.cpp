#include "island/platform/reachability.h"

#include <QNetworkInformation>

namespace island {

namespace {
bool usable(QNetworkInformation::Reachability reachability) {
    return reachability != QNetworkInformation::Reachability::Disconnected;
}
}  // namespace

NetworkReachability::NetworkReachability(QObject* parent) : Reachability(parent) {
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) return;
    auto* information = QNetworkInformation::instance();
    if (!information) return;
    reachable_ = usable(information->reachability());
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
                reachable_ = usable(reachability);
                emit updated(reachable_);
            });
}

}  // namespace island
