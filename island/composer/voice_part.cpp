// The actions the part offers its views: each is the Composer's operation, which may reach into other parts.

#include "island/composer/voice_part.h"

namespace island {

QCoro::Task<> VoicePart::toggleDictation() {
    return actions_.toggleDictation();
}
QCoro::Task<> VoicePart::retryDictation() {
    return actions_.retryDictation();
}
QCoro::Task<> VoicePart::retryCut() {
    return actions_.retryCut();
}
QCoro::Task<> VoicePart::cut(QUuid before) {
    return actions_.cut(before);
}

}  // namespace island
