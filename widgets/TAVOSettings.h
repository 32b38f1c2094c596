#pragma once
// TAVOSettings: the editor's two per-user settings, "tavo.theme" (theme id)
// and "tavo.zoom" (interface scale), over QSettings, with one change signal.
// Every read goes to the store (nothing is cached here); every write of ours
// goes through this object, so views, menus and the zoom host follow each
// other at once.
// Main thread only. shared() lives until the process ends.
#include <QObject>
#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

namespace orv {

class TAVOSettings : public QObject {
    Q_OBJECT
public:
    static inline const QString themeKey = QStringLiteral("tavo.theme");
    static inline const QString zoomKey = QStringLiteral("tavo.zoom");

    // The process-wide settings: ~/.config/TAVO/Orvanel.conf unless replaced by setStore.
    static TAVOSettings& shared();

    explicit TAVOSettings(std::unique_ptr<QSettings> store, QObject* parent = nullptr);
    ~TAVOSettings() override;

    // Replaces the backing store (tests pass a temporary file); reports both
    // keys as changed where their values differ.
    void setStore(std::unique_ptr<QSettings> store);
    QSettings& store() const { return *store_; }

    // The text stored under "tavo.theme", if any.
    std::optional<QString> storedTheme() const;
    // The stored text, else TAVOThemes::defaultID.
    QString themeID() const;
    // Stores `id` (also when it is the stored one); reports a change only when
    // themeID() differs afterwards.
    void setThemeID(const QString& id);

    // The number stored under "tavo.zoom": none when absent; a text that is
    // no number reads as NaN ("not a number").
    std::optional<double> storedZoom() const;
    // As the store reads a number directly: an absent key reads 0.
    double zoomNumber() const;
    // Stores `zoom`; reports a change when the stored number differs.
    void setZoom(double zoom);

    // Removes a key (tests, and a reset to defaults); reports a change when it was set.
    void remove(const QString& key);

Q_SIGNALS:
    // `key` is themeKey or zoomKey.
    void changed(const QString& key);

private:
    std::unique_ptr<QSettings> store_;
};

}  // namespace orv
