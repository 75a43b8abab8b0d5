/*
 * Keeps the settings in one QSettings object: a read gives nullopt for a missing key, and a write
 * returns what Save reports.
 */
#include "qt_settings_store.h"

#include <QSettings>
#include <QString>
#include <cerrno>

QtSettingsStore::QtSettingsStore(const char* organization, const char* application)
    : settings_(std::make_unique<QSettings>(QString::fromUtf8(organization), QString::fromUtf8(application))) {}

// Defined here because deleting the QSettings needs its complete type, which the header only
// declares.
QtSettingsStore::~QtSettingsStore() = default;

std::optional<bool> QtSettingsStore::ReadBool(const std::string& key) const {
  QVariant value = settings_->value(QString::fromStdString(key));
  if (!value.isValid()) return std::nullopt;
  // Matches the 0 and 1 of WriteBool, also when an INI file returns them as text; the text "true"
  // is no number and reads as false.
  return value.toInt() != 0;
}

std::optional<std::string> QtSettingsStore::ReadString(const std::string& key) const {
  QVariant value = settings_->value(QString::fromStdString(key));
  if (!value.isValid()) return std::nullopt;
  return value.toString().toStdString();
}

int32_t QtSettingsStore::Save() {
  settings_->sync();
  switch (settings_->status()) {
    case QSettings::NoError: return 1;
    case QSettings::AccessError: return -EACCES;
    case QSettings::FormatError: return -EINVAL;
  }
  return -EIO;
}

int32_t QtSettingsStore::WriteBool(const std::string& key, bool value) {
  settings_->setValue(QString::fromStdString(key), value ? 1 : 0);
  return Save();
}

int32_t QtSettingsStore::WriteString(const std::string& key, const std::string& value) {
  settings_->setValue(QString::fromStdString(key), QString::fromStdString(value));
  return Save();
}
