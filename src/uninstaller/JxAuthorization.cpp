#include "JxAuthorization.h"

#include <QFileInfo>

JxAuthorization* JxAuthorization::shareJxAuthorization() {
  static JxAuthorization instance;
  return &instance;
}

bool JxAuthorization::synFastRemovePath(const QString& path) { return removeItemAtPath(path); }

bool JxAuthorization::removeItemAtPath(const QString& path) {
  (void)path;
  return false;
}

bool JxAuthorization::allocAuthorization() { return isValidAuth = true; }
bool JxAuthorization::getAuthorizationRet() const { return isValidAuth; }
void JxAuthorization::freeAuthorization() { isValidAuth = false; }

bool JxAuthorization::blessHelperWithLabel(const QString& label, QString* error) {
  (void)label;
  if (error) error->clear();
  return allocAuthorization();
}
