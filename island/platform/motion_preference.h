#pragma once

#include <QByteArrayView>
#include <QDBusVariant>
#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>

namespace island {

// Whether the desktop asks for less motion, and each change of that wish. The island's views read it as
// ReduceMotion: animations end on their targets at once and continuous motion stops.
class MotionPreference : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    virtual bool reduceMotion() const = 0;

  signals:
    // On the main thread, only when the wish changed.
    void changed(bool reduceMotion);
};

// The wish as the desktop publishes it, read without blocking the main thread. Where the desktop portal
// answers on the session bus, its copy of the GNOME interface setting "enable-animations" decides and its
// SettingChanged signal follows changes; elsewhere the XSettings manager's `Gtk/EnableAnimations` (0 asks for
// less motion), read and watched on a thread of its own with a connection of its own to the X server. With
// neither, motion stays on.
class DesktopMotionPreference final : public MotionPreference {
    Q_OBJECT
  public:
    explicit DesktopMotionPreference(QObject* parent = nullptr);
    ~DesktopMotionPreference() override;
    bool reduceMotion() const override { return reduce_; }

  private:
    class XSettingsWatch;
    void set(bool reduce);
    void fromXSettings(bool reduce);
    void askPortal();
    void busReady(bool connected);
    void watchXSettings();
    Q_SLOT void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

    bool reduce_ = false;
    bool portal_ = false;  // the portal answered: XSettings is not read
    std::unique_ptr<XSettingsWatch> xsettings_;
};

// A wish that tests set.
class FakeMotionPreference final : public MotionPreference {
  public:
    using MotionPreference::MotionPreference;
    bool reduceMotion() const override { return reduce_; }
    void set(bool reduce) {
        if (reduce == reduce_) return;
        reduce_ = reduce;
        emit changed(reduce);
    }

  private:
    bool reduce_ = false;
};

// The integer setting `name` of an XSettings manager's `_XSETTINGS_SETTINGS` property; none when the data
// does not hold it or is malformed (every length is checked against what is there).
std::optional<std::int32_t> xsettingsInteger(QByteArrayView data, QByteArrayView name);

}  // namespace island
