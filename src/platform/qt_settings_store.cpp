#include "platform/qt_settings_store.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>

#include <memory>

namespace divere {
namespace {

// The QSettings of a key, opened at the key's group.
std::unique_ptr<QSettings> Open(const std::string& key) {
  QStringList parts = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))
                          .split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  std::unique_ptr<QSettings> settings;
  if (parts.size() >= 3 && parts[0].compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0) {
    settings = std::make_unique<QSettings>(QSettings::UserScope, parts[1], parts[2]);
    parts = parts.mid(3);
  } else {
    settings = std::make_unique<QSettings>(QSettings::UserScope, QCoreApplication::organizationName(),
                                           QCoreApplication::applicationName());
  }
  if (!parts.isEmpty()) settings->beginGroup(parts.join(QLatin1Char('/')));
  return settings;
}

bool IsUtf8(const std::string& s) {
  const QByteArray bytes = QByteArray::fromRawData(s.data(), static_cast<qsizetype>(s.size()));
  return QString::fromUtf8(bytes).toUtf8() == bytes;
}

}  // namespace

bool QtSettingsStore::KeyExists(const std::string& key) const {
  const auto settings = Open(key);
  return !settings->childKeys().isEmpty() || !settings->childGroups().isEmpty();
}

std::optional<std::string> QtSettingsStore::ReadString(const std::string& key, const std::string& name) const {
  const auto settings = Open(key);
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
  const QString valueName = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  if (IsUtf8(value))
    settings->setValue(valueName, QString::fromStdString(value));
  else
    settings->setValue(valueName, QByteArray(value.data(), static_cast<qsizetype>(value.size())));
  settings->sync();
}

}  // namespace divere
