#include "island/platform/reachability.h"

#include <QNetworkInformation>

namespace island {

namespace {
bool usable(QNetworkInformation::Reachability reachability) {
    return reachability != QNetworkInformation::Reachability::Disconnected;
}
}  // namespace

void NetworkReachability::start() {
    if (started_) return;
    started_ = true;
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) return;
    auto* information = QNetworkInformation::instance();
    if (!information) return;
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
                reachable_ = usable(reachability);
                emit updated(reachable_);
            });
    // Until now the path counted as usable: a path that is down already is news.
    if (!usable(information->reachability())) {
        reachable_ = false;
        emit updated(false);
    }
}

}  // namespace island
