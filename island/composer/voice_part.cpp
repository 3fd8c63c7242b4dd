// The actions the part offers its views: each is the Composer's operation, which may reach into other parts.

#include "island/composer/voice_part.h"

#include "island/composer/composer.h"

namespace island {

QCoro::Task<> VoicePart::toggleDictation() {
    return composer_.toggleDictation();
}
QCoro::Task<> VoicePart::retryDictation() {
    return composer_.retryDictation();
}
QCoro::Task<> VoicePart::retryCut() {
    return composer_.retryCut();
}
QCoro::Task<> VoicePart::cut(QUuid before) {
    return composer_.cut(before);
}

}  // namespace island
