#include "qt_settings_store.h"

#include <QSettings>
#include <QString>

QtSettingsStore::QtSettingsStore(const char* organization, const char* application)
    : settings_(std::make_unique<QSettings>(QString::fromUtf8(organization), QString::fromUtf8(application))) {}

QtSettingsStore::~QtSettingsStore() = default;

std::optional<bool> QtSettingsStore::ReadBool(const std::string& key) const {
  QVariant value = settings_->value(QString::fromStdString(key));
  if (!value.isValid()) return std::nullopt;
  return value.toInt() != 0;
}

std::optional<std::string> QtSettingsStore::ReadString(const std::string& key) const {
  QVariant value = settings_->value(QString::fromStdString(key));
  if (!value.isValid()) return std::nullopt;
  return value.toString().toStdString();
}

void QtSettingsStore::WriteBool(const std::string& key, bool value) {
  settings_->setValue(QString::fromStdString(key), value ? 1 : 0);
  settings_->sync();
}

void QtSettingsStore::WriteString(const std::string& key, const std::string& value) {
  settings_->setValue(QString::fromStdString(key), QString::fromStdString(value));
  settings_->sync();
}
