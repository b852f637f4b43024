#pragma once
#include <QList>
#include <QString>

#include <memory>

namespace qv {

// One mounted volume: its mount root (no trailing "/" except for "/" itself)
// and whether it is removable media (stick, card, disc).
struct Volume {
    QString root;
    bool removable = false;
};

// The mounted volumes, behind an interface so that tests can stand in a fake.
class Volumes
{
public:
    virtual ~Volumes() = default;
    virtual QList<Volume> list() const = 0;
    // Folders whose subfolders are removable media even when not mounted now
    // (a stick's old mount point, say): the user's "/media/USER" and "/run/media/USER".
    virtual QStringList mediaFolders() const = 0;

    // The process-wide source the file layer asks. Safe from any thread.
    static std::shared_ptr<const Volumes> current();
    // Replaces it; nullptr brings back the system's.
    static void setCurrent(std::shared_ptr<const Volumes> volumes);
};

// A mount-table field with its octal escapes ("\040" for a blank) undone.
QString UnescapeMountField(const QByteArray &field);

// The system's mount table. Removable: a removable block device, or a mount
// below /media/USER or /run/media/USER.
class SystemVolumes : public Volumes
{
public:
    QList<Volume> list() const override;
    QStringList mediaFolders() const override;

    // Parses mount-table text ("device root type options ..." lines, octal
    // escapes in fields); removability comes from isRemovableDevice and from
    // the user's media folders.
    static QList<Volume> parseMounts(const QByteArray &text, const QString &userName,
                                     bool (*isRemovableDevice)(const QString &device));
    static bool deviceIsRemovable(const QString &device);
};

// A fixed list, for tests.
class FakeVolumes : public Volumes
{
public:
    explicit FakeVolumes(QList<Volume> volumes, QStringList mediaFolders = {})
        : volumes_(std::move(volumes)), media_(std::move(mediaFolders))
    {}
    QList<Volume> list() const override { return volumes_; }
    QStringList mediaFolders() const override { return media_; }

private:
    QList<Volume> volumes_;
    QStringList media_;
};

// Sets a fake for the lifetime of the object, then brings back the previous source.
class ScopedVolumes
{
public:
    explicit ScopedVolumes(QList<Volume> volumes, QStringList mediaFolders = {});
    ~ScopedVolumes();
    ScopedVolumes(const ScopedVolumes &) = delete;
    ScopedVolumes &operator=(const ScopedVolumes &) = delete;

private:
    std::shared_ptr<const Volumes> previous_;
};

} // namespace qv
