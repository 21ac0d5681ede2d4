#include "platform/qt_settings_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QUuid>

#include <filesystem>
#include <memory>
#include <system_error>

namespace divere {
namespace {

// The organisation and application of a key, and the group under them.
struct Place {
  QString Organization;
  QString Application;
  QString Group;
};

Place PlaceOf(const std::string& key) {
  QStringList parts = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))
                          .split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  Place place;
  if (parts.size() >= 3 && parts[0].compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0) {
    place.Organization = parts[1];
    place.Application = parts[2];
    parts = parts.mid(3);
  } else {
    place.Organization = QCoreApplication::organizationName();
    place.Application = QCoreApplication::applicationName();
  }
  // As QSettings names an organisation that has no name.
  if (place.Organization.isEmpty()) place.Organization = QStringLiteral("Unknown Organization");
  place.Group = parts.join(QLatin1Char('/'));
  return place;
}

// A regular file of a sane size, or nothing at all. A link counts as what it
// points to, as QSettings opens it.
bool SafeToOpen(const QString& path) {
  std::error_code ec;
  const std::filesystem::path p(QFile::encodeName(path).toStdString());
  const std::filesystem::file_status status = std::filesystem::status(p, ec);
  if (status.type() == std::filesystem::file_type::not_found) return true;
  if (ec || status.type() != std::filesystem::file_type::regular) return false;
  const std::uintmax_t size = std::filesystem::file_size(p, ec);
  return !ec && size <= QtSettingsStore::kMaxSettingsFileBytes;
}

// Whether QSettings may open the files of the user's settings of `place`:
// "<folder>/<organisation>/<application>.conf" and "<folder>/<organisation>.conf".
// The folder is the one QSettings uses (QSettings::setPath may have moved
// it); it is learnt from the name QSettings gives the file of an
// organisation no one has, which it looks for and does not find.
bool SettingsFilesSafe(const Place& place) {
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
  Q_UNUSED(place);
  return true;  // the registry, or property lists that the system reads
#else
  static const QString probe = QStringLiteral("divere-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QString conf = QStringLiteral(".conf");
  const QString app = place.Application.isEmpty() ? QString() : QLatin1Char('/') + place.Application;
  const QString probeFile = QSettings(QSettings::UserScope, probe, place.Application).fileName();
  const QString tail = probe + app + conf;
  if (!probeFile.endsWith(tail)) return false;
  const QString folder = probeFile.left(probeFile.size() - tail.size());
  return (app.isEmpty() || SafeToOpen(folder + place.Organization + app + conf)) &&
         SafeToOpen(folder + place.Organization + conf);
#endif
}

// The QSettings of a key, opened at the key's group; nothing when its files
// are not safe to open.
std::unique_ptr<QSettings> Open(const std::string& key) {
  const Place place = PlaceOf(key);
  if (!SettingsFilesSafe(place)) return nullptr;
  auto settings = std::make_unique<QSettings>(QSettings::UserScope, place.Organization, place.Application);
  if (!place.Group.isEmpty()) settings->beginGroup(place.Group);
  return settings;
}

bool IsUtf8(const std::string& s) {
  const QByteArray bytes = QByteArray::fromRawData(s.data(), static_cast<qsizetype>(s.size()));
  return QString::fromUtf8(bytes).toUtf8() == bytes;
}

}  // namespace

bool QtSettingsStore::KeyExists(const std::string& key) const {
  const auto settings = Open(key);
  return settings && (!settings->childKeys().isEmpty() || !settings->childGroups().isEmpty());
}

std::optional<std::string> QtSettingsStore::ReadString(const std::string& key, const std::string& name) const {
  const auto settings = Open(key);
  if (!settings) return std::string();
  const QVariant value = settings->value(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  if (!value.isValid()) return std::string();
  switch (value.typeId()) {
    case QMetaType::QString: return value.toString().toStdString();
    case QMetaType::QByteArray: {  // a name that is not UTF-8, kept byte for byte
      const QByteArray bytes = value.toByteArray();
      return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    default: return std::nullopt;
  }
}

void QtSettingsStore::WriteString(const std::string& key, const std::string& name, const std::string& value) {
  const auto settings = Open(key);
  if (!settings) return;
  const QString valueName = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  if (IsUtf8(value))
    settings->setValue(valueName, QString::fromStdString(value));
  else
    settings->setValue(valueName, QByteArray(value.data(), static_cast<qsizetype>(value.size())));
  settings->sync();
}

}  // namespace divere
